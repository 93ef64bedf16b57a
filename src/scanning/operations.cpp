// The scanned document's operations.
#include "scanning/operations.h"

#include <algorithm>
#include <utility>

#include "ocr/text.h"
#include "scanning/notices.h"
#include "scanning/page_edit.h"
#include "scanning/workers.h"

namespace pagora::scanning {

namespace {

bool has_selected(const ScanSession& s) { return s.selected < s.pages.size(); }

void reset_crop(ScanSession& s) { s.crop->set(vimo_ui::CropSelection{}); }

// Every change to the pages counts: a document saved before it is unsaved again.
void changed(ScanSession& s) { ++s.revision; }

// The ending of every page-list operation: the selected page is shown with a
// fresh frame, or the capture settings when no page is left.
Show show_selected(ScanSession& s) {
  if (!has_selected(s)) s.mode = Mode::Capture;
  reset_crop(s);
  return Show::ScanScreen;
}

std::optional<std::string> first_scanner(const std::optional<ServiceSnapshot>& snapshot) {
  if (snapshot && snapshot->scanners && !snapshot->scanners->empty()) return snapshot->scanners->front().id;
  return std::nullopt;
}

bool still_listed(const std::optional<ServiceSnapshot>& snapshot, const std::string& id) {
  if (!snapshot || !snapshot->scanners) return false;
  return std::ranges::any_of(*snapshot->scanners, [&](const auto& scanner) { return scanner.id == id; });
}

}  // namespace

Show open(ScanSession& s, Context& cx) {
  cx.notice.reset();
  s.confirming_discard = false;
  if (!s.pages.empty()) {
    // The document as it was left: nothing scanned is ever dropped by opening it.
    s.selected = std::min(s.selected, s.pages.size() - 1);
    s.mode = Mode::Review;
    if (!s.scanner || !still_listed(cx.snapshot, *s.scanner)) s.scanner = first_scanner(cx.snapshot);
    return Show::ScanScreen;
  }
  s.mode = Mode::Capture;
  s.selected = 0;
  // A capture still running keeps the scanner it runs on.
  if (!s.scanning()) s.scanner = first_scanner(cx.snapshot);
  return Show::ScanScreen;
}

Show select_scanner(ScanSession& s, msg::SelectScanner message) {
  s.scanner = std::move(message.scanner_id);
  return Show::ScanScreen;
}

Show start_scan(ScanSession& s, Context& cx) {
  // One capture at a time: a second press while one runs changes nothing.
  if (!s.scanner || s.scanning()) return Show::Nothing;
  // The choices are read now: changing them during the scan affects the next one.
  auto request = scan_request(*s.scanner, s.settings.read());
  s.running = ScanRun{++s.last_run, {}};
  const std::uint64_t run = s.running->id;
  const bool started =
      cx.workers.start(std::string(service::kScanWorker),
                       [printing = cx.printing, recognizer = cx.recognizer, request = std::move(request),
                        stop = s.running->stop.get_token(), sender = cx.sender, run] {
                         auto finished = capture_page(*printing, recognizer.get(), request, stop);
                         finished.run = run;
                         sender.send(Message{std::move(finished)});
                       });
  if (!started) {
    // No thread, no capture: the screen must not wait for one.
    s.running.reset();
    cx.notice = notices::scan_failed();
  }
  return Show::ScanScreen;
}

Show scan_finished(ScanSession& s, Context& cx, msg::ScanFinished message) {
  if (!s.running || s.running->id != message.run) return Show::Nothing;
  s.running.reset();
  if (!message.result) {
    // The worker's own reason is for diagnostics, not for the user. The pages
    // already scanned stay in view, so they can still be reviewed and saved.
    cx.notice = notices::scan_failed();
    if (!s.pages.empty()) {
      s.selected = std::min(s.selected, s.pages.size() - 1);
      s.mode = Mode::Review;
    }
    return Show::ScanScreen;
  }
  s.pages.push_back(std::move(*message.result));
  s.selected = s.pages.size() - 1;
  s.mode = Mode::Review;
  changed(s);
  reset_crop(s);
  return Show::ScanScreen;
}

Show cancel_scan(ScanSession& s) {
  if (!s.running) return Show::Nothing;
  // The scanner is asked to stop; whatever the capture still sends belongs
  // to no run and is dropped.
  s.running->stop.request_stop();
  s.running.reset();
  return Show::ScanScreen;
}

Show copy_recognized_text(ScanSession& s, Context& cx) {
  const ScanPage* page = s.current_page();
  if (!page || !page->text || ocr::text::trim(*page->text).empty()) return Show::Nothing;
  cx.clipboard.copy(*page->text);
  cx.notice = notices::text_copied();
  return Show::ScanScreen;
}

Show scan_another_page(ScanSession& s, Context& cx) {
  cx.notice.reset();
  s.mode = Mode::Capture;
  s.confirming_discard = false;
  return Show::ScanScreen;
}

Show review_pages(ScanSession& s) {
  if (s.pages.empty()) return Show::Nothing;
  s.selected = std::min(s.selected, s.pages.size() - 1);
  s.mode = Mode::Review;
  return Show::ScanScreen;
}

Show previous_page(ScanSession& s) {
  if (s.selected > 0) --s.selected;
  return show_selected(s);
}

Show next_page(ScanSession& s) {
  if (s.selected + 1 < s.pages.size()) ++s.selected;
  return show_selected(s);
}

Show move_page_earlier(ScanSession& s) {
  if (s.selected > 0 && has_selected(s)) {
    std::swap(s.pages[s.selected], s.pages[s.selected - 1]);
    --s.selected;
    changed(s);
  }
  return show_selected(s);
}

Show move_page_later(ScanSession& s) {
  if (s.selected + 1 < s.pages.size()) {
    std::swap(s.pages[s.selected], s.pages[s.selected + 1]);
    ++s.selected;
    changed(s);
  }
  return show_selected(s);
}

Show remove_page(ScanSession& s) {
  if (has_selected(s)) {
    s.pages.erase(s.pages.begin() + static_cast<std::ptrdiff_t>(s.selected));
    changed(s);
  }
  s.selected = s.pages.empty() ? 0 : std::min(s.selected, s.pages.size() - 1);
  return show_selected(s);
}

Show rotate_page(ScanSession& s, Context& cx) {
  if (!has_selected(s)) return Show::ScanScreen;
  ScanPage& page = s.pages[s.selected];
  const SharedBytes before = page.pixels;
  if (auto done = rotate_right(page); !done) {
    cx.notice = notices::rotate_failed(done.error());
  } else {
    // The frame is kept: it may still be what the user wants on the turned page.
    cx.notice.reset();
  }
  // A failed encoding still leaves the turned pixels in the page.
  if (page.pixels != before) changed(s);
  return Show::ScanScreen;
}

Show apply_crop(ScanSession& s, Context& cx) {
  const auto selection = s.crop->get();
  // The whole page is no crop at all: not even a redraw.
  if (selection == vimo_ui::CropSelection{}) return Show::Nothing;
  if (!has_selected(s)) return Show::ScanScreen;
  ScanPage& page = s.pages[s.selected];
  const SharedBytes before = page.pixels;
  if (auto done = crop(page, selection); !done) {
    cx.notice = notices::crop_failed(done.error());
    if (page.pixels != before) changed(s);
    return Show::ScanScreen;
  }
  changed(s);
  reset_crop(s);
  cx.notice.reset();
  return Show::ScanScreen;
}

Show recognize_text(ScanSession& s, Context& cx) {
  if (!has_selected(s)) return Show::Nothing;
  ScanPage& page = s.pages[s.selected];
  if (page.recognizing) return Show::Nothing;
  page.recognizing = true;
  RecognitionJob job{page.language, page.pixels, page.width, page.height, page.encoded};
  const bool started = cx.workers.start(std::string(service::kRecognizeWorker),
                                        [recognizer = cx.recognizer, job = std::move(job), sender = cx.sender] {
                                          sender.send(Message{recognize_page(recognizer.get(), job)});
                                        });
  if (!started) page.recognizing = false;
  return Show::ScanScreen;
}

Show recognition_finished(ScanSession& s, Context& cx, msg::RecognitionFinished message) {
  // Matched by the buffer itself: an edit or a removal since the run started
  // replaced or dropped it, and the result then belongs to no page.
  if (!message.image) return Show::Nothing;
  const auto found = std::ranges::find_if(s.pages, [&](const ScanPage& p) { return p.encoded == message.image; });
  if (found == s.pages.end()) return Show::Nothing;
  ScanPage& page = *found;
  page.recognizing = false;
  if (message.result) {
    page.text = std::move(message.result->text);
    page.words = std::move(message.result->words);
    page.status = std::move(message.result->status);
    page.text_stale = false;
    // The text is part of the saved document: a document saved before it came is out of date.
    changed(s);
  } else {
    cx.notice = notices::recognition_failed(message.result.error());
  }
  return Show::ScanScreen;
}

Show new_document(ScanSession& s) {
  if (s.pages.empty()) return Show::Nothing;
  s.confirming_discard = true;
  return Show::ScanScreen;
}

Show discard_pages(ScanSession& s, Context& cx) {
  if (!s.confirming_discard) return Show::Nothing;
  s.confirming_discard = false;
  s.pages.clear();
  s.selected = 0;
  s.mode = Mode::Capture;
  // An empty document has nothing to lose.
  changed(s);
  s.saved_revision = s.revision;
  reset_crop(s);
  cx.notice.reset();
  return Show::ScanScreen;
}

Show keep_pages(ScanSession& s) {
  if (!s.confirming_discard) return Show::Nothing;
  s.confirming_discard = false;
  return Show::ScanScreen;
}

}  // namespace pagora::scanning
