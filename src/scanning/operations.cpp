// The scanned document's operations.
#include "scanning/operations.h"

#include <algorithm>
#include <utility>

#include "ocr/text.h"
#include "scanning/image.h"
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

// The selected page's whole pixels: kept from its last decode or edit, or
// decoded from its file now (and kept for the next edit).
std::expected<SharedBytes, std::string> whole_of(ScanSession& s, const ScanPage& page) {
  if (s.whole.identity == page.encoded && s.whole.rgba) return s.whole.rgba;
  auto decoded = page_pixels(page);
  if (!decoded) return std::unexpected(std::string(kIncompletePixels));
  s.whole = {page.encoded, std::make_shared<const std::vector<std::uint8_t>>(std::move(decoded->pixels))};
  return s.whole.rgba;
}

// After an edit: its result is the page's whole pixels now.
void keep_whole(ScanSession& s, const ScanPage& page, RgbaImage edited) {
  s.whole = {page.encoded, std::make_shared<const std::vector<std::uint8_t>>(std::move(edited.pixels))};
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
  s.running = ScanRun{++s.last_run, {}, std::nullopt};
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
    cx.notice = notices::scan_failed("no thread");
  }
  return Show::ScanScreen;
}

Show scan_finished(ScanSession& s, Context& cx, msg::ScanFinished message) {
  if (!s.running || s.running->id != message.run || s.running->batch) return Show::Nothing;
  s.running.reset();
  if (!message.result) {
    // The worker's own reason is for diagnostics, not for the user. The pages
    // already scanned stay in view, so they can still be reviewed and saved.
    cx.notice = notices::scan_failed(message.result.error());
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
  s.running->stop.request_stop();
  if (s.running->batch) {
    // The sheet under way is cancelled; the pages scanned before it are
    // still on their way and are kept.
    s.running->batch->stopping = true;
    return Show::ScanScreen;
  }
  // Whatever the capture still sends belongs to no run and is dropped.
  s.running.reset();
  return Show::ScanScreen;
}

Show scan_all_pages(ScanSession& s, Context& cx) {
  if (!s.scanner || s.scanning()) return Show::Nothing;
  auto request = scan_request(*s.scanner, s.settings.read());
  // Sheets come from the feeder only: on a flatbed this is one page.
  Batch batch;
  batch.skip_blank = request.skip_blank;
  s.running = ScanRun{++s.last_run, {}, batch};
  const std::uint64_t run = s.running->id;
  const bool started = cx.workers.start(
      std::string(service::kScanWorker), [printing = cx.printing, request = std::move(request),
                                          stop = s.running->stop.get_token(), sender = cx.sender, run] {
        // Progress is sent when the sheet changes or has come a step further,
        // not for every block of data.
        std::uint32_t last_sheet = 0;
        double last_share = -1;
        const auto progress = [&](os_actions::printing::ScanProgress p) {
          const double share = p.fraction.value_or(-1);
          if (p.page == last_sheet && share - last_share < 0.02) return;
          last_sheet = p.page;
          last_share = share;
          sender.send(ev::BatchProgress{run, p});
        };
        const auto page = [&](Captured c) { sender.send(ev::BatchPage{run, std::move(c.page), std::move(c.whole)}); };
        auto result = capture_batch(*printing, request, 0, stop, page, progress);
        sender.send(ev::BatchFinished{run, std::move(result)});
      });
  if (!started) {
    s.running.reset();
    cx.notice = notices::scan_failed("no thread");
  }
  return Show::ScanScreen;
}

Show batch_page(ScanSession& s, Context& cx, ev::BatchPage arrived) {
  if (!s.running || s.running->id != arrived.run || !s.running->batch) return Show::Nothing;
  Batch& batch = *s.running->batch;
  if (batch.skip_blank && arrived.page.blank) {
    ++batch.skipped;
    return Show::Nothing;
  }
  ScanPage& page = s.pages.emplace_back(std::move(arrived.page));
  s.selected = s.pages.size() - 1;
  s.mode = Mode::Review;
  changed(s);
  reset_crop(s);
  // Read beside the scanner; the result finds the page by its buffer.
  s.recognition->add({page.language, std::move(arrived.whole), page.width, page.height, page.encoded}, cx.workers,
                     cx.recognizer, cx.sender);
  return Show::ScanScreen;
}

Show batch_progress(ScanSession& s, ev::BatchProgress progress) {
  if (!s.running || s.running->id != progress.run || !s.running->batch) return Show::Nothing;
  s.running->batch->sheet = progress.progress.page;
  s.running->batch->fraction = progress.progress.fraction;
  return Show::ScanScreen;
}

Show batch_finished(ScanSession& s, Context& cx, ev::BatchFinished finished) {
  if (!s.running || s.running->id != finished.run || !s.running->batch) return Show::Nothing;
  const Batch batch = *s.running->batch;
  s.running.reset();
  if (auto notice = notices::batch_ended(finished.result, batch.skipped)) cx.notice = std::move(*notice);
  if (!s.pages.empty()) {
    s.selected = std::min(s.selected, s.pages.size() - 1);
    s.mode = Mode::Review;
  }
  return Show::ScanScreen;
}

Show remove_blank_pages(ScanSession& s) {
  if (std::ranges::none_of(s.pages, &ScanPage::blank)) return Show::Nothing;
  // The selection stays on its page, or moves to the nearest one left.
  std::size_t kept_before = 0;
  for (std::size_t i = 0; i < s.selected && i < s.pages.size(); ++i) kept_before += !s.pages[i].blank;
  std::erase_if(s.pages, [](const ScanPage& p) { return p.blank; });
  s.selected = s.pages.empty() ? 0 : std::min(kept_before, s.pages.size() - 1);
  changed(s);
  return show_selected(s);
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
  const auto whole = whole_of(s, page);
  if (!whole) {
    cx.notice = notices::rotate_failed(whole.error());
    return Show::ScanScreen;
  }
  auto done = rotate_right(page, **whole);
  if (!done) {
    cx.notice = notices::rotate_failed(done.error());
    return Show::ScanScreen;
  }
  keep_whole(s, page, std::move(*done));
  changed(s);
  // The frame is kept: it may still be what the user wants on the turned page.
  cx.notice.reset();
  return Show::ScanScreen;
}

Show apply_crop(ScanSession& s, Context& cx) {
  const auto selection = s.crop->get();
  // The whole page is no crop at all: not even a redraw.
  if (selection == vimo_ui::CropSelection{}) return Show::Nothing;
  if (!has_selected(s)) return Show::ScanScreen;
  ScanPage& page = s.pages[s.selected];
  // The selection is checked before any pixels are decoded for it.
  if (auto rect = crop_rect(selection, page.width, page.height); !rect) {
    cx.notice = notices::crop_failed(rect.error());
    return Show::ScanScreen;
  }
  const auto whole = whole_of(s, page);
  if (!whole) {
    cx.notice = notices::crop_failed(whole.error());
    return Show::ScanScreen;
  }
  auto done = crop(page, selection, **whole);
  if (!done) {
    cx.notice = notices::crop_failed(done.error());
    return Show::ScanScreen;
  }
  keep_whole(s, page, std::move(*done));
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
  // The whole pixels when they are kept, else the worker decodes the file.
  const SharedBytes whole = s.whole.identity == page.encoded ? s.whole.rgba : nullptr;
  RecognitionJob job{page.language, whole, page.width, page.height, page.encoded};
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
  } else if (page.status == kRecognizing) {
    // A page read beside the scanner says it on its own; a batch raises no notice per page.
    page.status = "Text could not be recognized; the scanned page is still ready.";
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
