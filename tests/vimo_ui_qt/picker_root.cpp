/*
 * Provides a gallery root whose single centred button asks the desktop portal for a file, and
 * prints the outcome for window tests. Pressing the button sends a message on an internal string
 * channel. The next update() takes that message and, if no request is open and a portal exists,
 * sends an open request. Later updates poll the pending answer first, print it as one line on
 * stdout and clear it, so only one request is open at a time.
 */
#include "picker_root.h"

#include <cstdio>

namespace gallery {

using namespace vimo_ui;

PickerRoot::PickerRoot(std::shared_ptr<Portal> portal) : portal_(std::move(portal)) {
  // The channel links the button to update(): the sender is copied into the button's callback, and
  // the receiver is drained one message per update.
  auto [tx, rx] = channel<std::string>();
  sender_ = std::move(tx);
  receiver_ = std::move(rx);
  rebuild();
}

bool PickerRoot::update(UpdateContext&) {
  // The open request's answer is checked before any new message, and a found answer returns at
  // once, leaving messages for the next update.
  if (pending_) {
    auto answer = pending_->try_take();
    if (answer.status != TakeStatus::Empty) {
      pending_.reset();
      std::string last_answer;
      // A status other than Empty with no value means the request ended without an answer; it is
      // printed as failed.
      if (!answer.has_value()) {
        last_answer = "failed";
      } else if (const auto* picked = std::get_if<PickAnswer::Picked>(&answer.value->value)) {
        last_answer = "picked " + picked->path;
      } else {
        last_answer = std::holds_alternative<PickAnswer::Cancelled>(answer.value->value) ? "cancelled" : "failed";
      }
      std::printf("%s\n", last_answer.c_str());
      // Flushing after each line lets a reader on the other end of a pipe see the answer as soon
      // as it is printed.
      std::fflush(stdout);
      return true;
    }
  }
  auto message = receiver_.try_take();
  if (!message.has_value()) return false;
  // A press while a request is open is still taken from the channel, but it starts nothing because
  // of the !pending_ test.
  if (*message.value == "gallery.choose" && !pending_ && portal_) {
    pending_ = PickRequest::open(picker_title, "Choose")
                   .with_thread_name("gallery-picker")
                   .filter(FileFilter::named("Documents and images").mimetype("application/pdf").mimetype("text/plain"))
                   .with_all_files()
                   .send(*portal_);
  }
  // Any message taken returns true, whether or not it started a request; false comes only when
  // there was no answer and no message.
  return true;
}

void PickerRoot::rebuild() {
  // A copy of the sender, captured by value, so the button's callback holds no pointer to this
  // root.
  auto sender = sender_;
  auto choose =
      button(ButtonKind::Emphasised, "gallery.choose", "Choose a file", [sender] { sender.send("gallery.choose"); });
  // In the middle of the window, so a test can click it without knowing the layout.
  screen_ = column(flex_space(), row(flex_space(), std::move(choose), flex_space()), flex_space());
}

}  // namespace gallery
