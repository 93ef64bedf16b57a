// The root widget: construction, the one-event update, the screens.
#include "surface/pagora.h"

#include "automation/messages.h"
#include "automation/operations.h"
#include "automation/resources.h"
#include "printing/screen.h"
#include "scanning/screen.h"
#include "surface/dispatch.h"

namespace pagora::surface {

// The sender half goes to the screens and workers and the receiver half is read in next_event. The
// first view is the loading screen, but no refresh is started here.
Pagora::Pagora(Collaborators collaborators) : services(std::move(collaborators)) {
  auto [tx, rx] = vimo_ui::channel<Event>();
  sender = std::move(tx);
  receiver = std::move(rx);
  view = screens::loading_screen();
}

// Unlike idle, this asks for the first lists at once, so the loading screen gives way when the
// snapshot arrives.
std::unique_ptr<Pagora> Pagora::live(Collaborators collaborators) {
  std::unique_ptr<Pagora> app(new Pagora(std::move(collaborators)));
  app->start_refresh();
  return app;
}

std::unique_ptr<Pagora> Pagora::idle(Collaborators collaborators) {
  return std::unique_ptr<Pagora>(new Pagora(std::move(collaborators)));
}

void Pagora::start_refresh() {
  // Replacing the receiver drops the old one: a late snapshot is lost.
  pending_refresh.reset();
  // When service::start_refresh gives nothing because no worker could be started, pending_refresh
  // stays empty, and needs_idle_sync no longer counts a refresh.
  if (auto rx = service::start_refresh(refresh_workers, *services.workers, services.printing.shared()))
    pending_refresh = std::move(*rx);
}

namespace {

// A picker whose channel closed without an answer failed.
vimo_ui::PickAnswer answer_of(vimo_ui::Take<vimo_ui::PickAnswer> take) {
  // Only a status other than Empty reaches here, so no value means the channel closed.
  if (take.has_value()) return std::move(*take.value);
  return {vimo_ui::PickAnswer::Failed{"the picker ended without an answer"}};
}

}  // namespace

// Returns at most one event per call, in a fixed order: document pick, preview, save pick,
// refresh, then the shared channel. A one-shot whose status is Empty is simply not ready yet and
// is asked again on the next call.
std::optional<Event> Pagora::next_event() {
  // Each one-shot answer is taken once: its receiver goes with it.
  if (print.pending_pick) {
    auto answer = print.pending_pick->try_take();
    if (answer.status != vimo_ui::TakeStatus::Empty) {
      print.pending_pick.reset();
      return ev::DocumentPicked{answer_of(std::move(answer))};
    }
  }
  if (print.pending_preview) {
    auto result = print.pending_preview->try_take();
    if (result.status != vimo_ui::TakeStatus::Empty) {
      print.pending_preview.reset();
      // A preview channel that closed still yields a PreviewMade, with an error and Unchecked, so
      // preview_made always gets an outcome.
      if (!result.has_value()) {
        return ev::PreviewMade{
            Previewed{std::unexpected(std::string("the preview worker ended")), DocumentCheck::Unchecked, nullptr}};
      }
      return ev::PreviewMade{std::move(*result.value)};
    }
  }
  if (scan.pending_save_pick) {
    auto answer = scan.pending_save_pick->try_take();
    if (answer.status != vimo_ui::TakeStatus::Empty) {
      scan.pending_save_pick.reset();
      return ev::SavePicked{answer_of(std::move(answer))};
    }
  }
  if (pending_refresh) {
    // A refresh whose worker ended without a snapshot stays outstanding.
    auto result = pending_refresh->try_take();
    // Only a snapshot clears pending_refresh; after a close it stays set until the next
    // start_refresh replaces it.
    if (result.has_value()) {
      pending_refresh.reset();
      return ev::RefreshFinished{std::move(*result.value)};
    }
  }
  // Messages and events from the channel come last, so they wait while any one-shot answer is
  // ready.
  auto event = receiver.try_take();
  if (event.has_value()) return std::move(*event.value);
  return std::nullopt;
}

bool Pagora::update(vimo_ui::UpdateContext& cx) {
  auto event = next_event();
  // With no event the view handles the update itself.
  if (!event) return view ? view->update(cx) : false;
  // dispatch may replace view, so the sync below reaches the tree that is now shown.
  dispatch(*this, std::move(*event));
  if (view) view->sync(cx);
  return true;
}

void Pagora::sync(vimo_ui::UpdateContext& cx) {
  if (view) view->sync(cx);
}

bool Pagora::needs_idle_sync() const {
  // True while a refresh, a document pick or a save pick answer is still outstanding.
  return pending_refresh.has_value() || print.pending_pick.has_value() || scan.pending_save_pick.has_value();
}

bool Pagora::may_close() {
  if (quit_confirmed || !scan.unsaved()) return true;
  // The question is the dispatcher's to show.
  sender.send(ev::QuitRequested{});
  return false;
}

std::vector<vimo_actions::Resource> Pagora::resources() const { return automation::root_resources(snapshot); }

std::vector<std::string> Pagora::resource_operation_types() const { return {std::string(automation::kOperationType)}; }

vimo_actions::InvokeResult Pagora::invoke_resource_operation(vimo_actions::ExecutionKind kind,
                                                             std::string_view operation_type,
                                                             std::string_view argument_json) {
  auto decoded = automation::decode_operation(kind, operation_type, argument_json);
  // NotHandled and Failed return before anything is dispatched, so a rejected call leaves the
  // state unchanged.
  switch (decoded.status) {
    case automation::Decoded::Status::NotHandled: return vimo_actions::InvokeResult::not_handled();
    case automation::Decoded::Status::Failed: return vimo_actions::InvokeResult::failed(std::move(decoded.error));
    case automation::Decoded::Status::Accepted: break;
  }
  // Straight to the dispatcher, as a click's message would go: the state
  // has changed when the call returns.
  dispatch_message(*this, automation::operation_message(decoded.operation, std::move(decoded.item)));
  return vimo_actions::InvokeResult::handled();
}

vimo_ui::WidgetPtr Pagora::build(Screen target) const {
  // A null result means the screen lacks its data, for example Queue before the first snapshot, or
  // Printer when shown_queue is no longer among the queues.
  switch (target) {
    case Screen::Loading: return screens::loading_screen();
    case Screen::Dashboard:
      // Only Dashboard has a fallback without a snapshot: the first-run screen instead of nothing.
      return snapshot ? screens::dashboard_screen(*snapshot, notice, sender) : screens::first_run_screen();
    case Screen::Queue:
      return snapshot ? screens::queue_screen(*snapshot, cancel_confirmation, notice, sender) : nullptr;
    case Screen::Printer:
      if (!snapshot || !snapshot->queues) return nullptr;
      for (const auto& queue : *snapshot->queues) {
        if (queue.name == shown_queue) return screens::printer_screen(queue, sender);
      }
      return nullptr;
    case Screen::History: return snapshot ? screens::history_screen(*snapshot, sender) : nullptr;
    case Screen::Discovery: return screens::discovery_screen(discovery, address, sender);
    case Screen::Diagnostics: return snapshot ? screens::diagnostics_screen(*snapshot, sender) : nullptr;
    case Screen::Print:
      if (!snapshot || !print.document_path) return nullptr;
      return print::print_screen({.snapshot = *snapshot, .session = print, .document_path = *print.document_path},
                                 sender);
    case Screen::Scan:
      if (!snapshot) return nullptr;
      return scanning::scan_screen({.snapshot = *snapshot, .session = scan, .notice = notice}, sender);
    case Screen::Quit: return screens::quit_screen(scan.pages.size(), sender);
    case Screen::Fixture: return nullptr;
  }
  return nullptr;
}

void Pagora::show(Screen target) {
  auto tree = build(target);
  // A screen that cannot be built leaves both view and screen unchanged, which is why quit_cancel
  // checks screen again afterwards.
  if (!tree) return;
  // A preview still being drawn for a print screen the user leaves is stopped.
  if (screen == Screen::Print && target != Screen::Print) services.thumbnailer->stop_previews();
  view = std::move(tree);
  screen = target;
}

// build never produces a tree for Fixture, so this is the only way to show that screen.
void Pagora::show_fixture(vimo_ui::WidgetPtr tree) {
  view = std::move(tree);
  screen = Screen::Fixture;
}

}  // namespace pagora::surface
