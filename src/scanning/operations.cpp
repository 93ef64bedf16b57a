// The scanned document's operations.
#include "scanning/operations.h"

#include <utility>

#include "ocr/text.h"
#include "scanning/choices.h"
#include "scanning/notices.h"
#include "scanning/page_edit.h"
#include "scanning/screen.h"
#include "scanning/workers.h"
#include "service/workers.h"

namespace pagora::scanning {

namespace {

bool has_selected(const Pagora& app) { return app.selected_index < app.scan_pages.size(); }

// The current page is a copy of the selected one, or absent when the
// selection is outside the list (which shows the capture settings).
void refresh_current_page(Pagora& app) {
  if (has_selected(app)) {
    app.current_page = app.scan_pages[app.selected_index];
  } else {
    app.current_page.reset();
  }
}

void reset_crop(Pagora& app) { app.crop_selection->set(vimo_ui::CropSelection{}); }

// The ending of every page-list operation.
void refresh_and_show(Pagora& app) {
  refresh_current_page(app);
  reset_crop(app);
  show_scan_screen(app);
}

}  // namespace

void show_scan_screen(Pagora& app) {
  if (!app.snapshot) return;
  app.show(scan_screen(ScanScreenInput{*app.snapshot, app.selected_scanner, app.scan_resolution, app.scan_colour,
                                       app.scan_source, app.ocr_language, app.crop_selection, app.current_page,
                                       app.selected_index, app.scan_pages.size(), app.scanning, app.notice},
                       app.sender));
}

void show_scan(Pagora& app) {
  app.notice.reset();
  app.current_page.reset();
  app.scan_pages.clear();
  app.selected_index = 0;
  app.scanning = false;
  app.selected_scanner.reset();
  if (app.snapshot && app.snapshot->scanners && !app.snapshot->scanners->empty()) {
    app.selected_scanner = app.snapshot->scanners->front().id;
  }
  show_scan_screen(app);
}

void select_scanner(Pagora& app, msg::SelectScanner message) {
  app.selected_scanner = std::move(message.scanner_id);
  show_scan_screen(app);
}

void start_scan(Pagora& app) {
  if (!app.selected_scanner) return;
  // The choices are read now: changing them during the scan affects the next one.
  auto request = scan_request(*app.selected_scanner, ScanChoices{app.scan_resolution->get(), app.scan_colour->get(),
                                                                 app.scan_source->get(), app.ocr_language->get()});
  app.scanning = true;
  show_scan_screen(app);
  if (!app.services.workers || !app.services.printing) return;
  app.services.workers->start(
      std::string(service::kScanWorker),
      [printing = app.services.printing, recognizer = app.services.recognizer, request = std::move(request),
       sender = app.sender] { sender.send(Message{capture_page(*printing, recognizer.get(), request)}); });
}

void scan_finished(Pagora& app, msg::ScanFinished message) {
  app.scanning = false;
  if (!message.result) {
    // The worker's own reason is for diagnostics, not for the user.
    app.notice = notices::scan_failed();
    show_scan_screen(app);
    return;
  }
  app.scan_pages.push_back(std::move(*message.result));
  app.selected_index = app.scan_pages.size() - 1;
  refresh_and_show(app);
}

void copy_recognized_text(Pagora& app) {
  if (!app.current_page || !app.current_page->text || ocr::text::trim(*app.current_page->text).empty()) return;
  if (!app.services.clipboard) return;
  app.services.clipboard->copy(*app.current_page->text);
  app.notice = notices::text_copied();
  show_scan_screen(app);
}

void scan_another_page(Pagora& app) {
  app.notice.reset();
  app.current_page.reset();
  show_scan_screen(app);
}

void previous_page(Pagora& app) {
  if (app.selected_index > 0) --app.selected_index;
  refresh_and_show(app);
}

void next_page(Pagora& app) {
  if (app.selected_index + 1 < app.scan_pages.size()) ++app.selected_index;
  refresh_and_show(app);
}

void move_page_earlier(Pagora& app) {
  if (app.selected_index > 0 && has_selected(app)) {
    std::swap(app.scan_pages[app.selected_index], app.scan_pages[app.selected_index - 1]);
    --app.selected_index;
  }
  refresh_and_show(app);
}

void move_page_later(Pagora& app) {
  if (app.selected_index + 1 < app.scan_pages.size()) {
    std::swap(app.scan_pages[app.selected_index], app.scan_pages[app.selected_index + 1]);
    ++app.selected_index;
  }
  refresh_and_show(app);
}

void remove_page(Pagora& app) {
  if (has_selected(app)) app.scan_pages.erase(app.scan_pages.begin() + static_cast<std::ptrdiff_t>(app.selected_index));
  app.selected_index = app.scan_pages.empty() ? 0 : std::min(app.selected_index, app.scan_pages.size() - 1);
  refresh_and_show(app);
}

void rotate_page(Pagora& app) {
  if (!has_selected(app)) {
    show_scan_screen(app);
    return;
  }
  if (auto done = rotate_right(app.scan_pages[app.selected_index]); !done) {
    app.notice = notices::rotate_failed(done.error());
  } else {
    // The frame is kept: it may still be what the user wants on the turned page.
    refresh_current_page(app);
    app.notice.reset();
  }
  show_scan_screen(app);
}

void apply_crop(Pagora& app) {
  const auto selection = app.crop_selection->get();
  // The whole page is no crop at all: not even a redraw.
  if (selection == vimo_ui::CropSelection{}) return;
  if (!has_selected(app)) {
    show_scan_screen(app);
    return;
  }
  if (auto done = crop(app.scan_pages[app.selected_index], selection); !done) {
    app.notice = notices::crop_failed(done.error());
    show_scan_screen(app);
    return;
  }
  refresh_current_page(app);
  reset_crop(app);
  app.notice.reset();
  show_scan_screen(app);
}

void recognize_text(Pagora& app) {
  if (!has_selected(app)) return;
  ScanPage& page = app.scan_pages[app.selected_index];
  if (page.recognizing) return;
  page.recognizing = true;
  RecognitionJob job{page.language, page.pixels, page.width, page.height, page.encoded};
  refresh_current_page(app);
  show_scan_screen(app);
  if (!app.services.workers) return;
  app.services.workers->start(std::string(service::kRecognizeWorker),
                              [recognizer = app.services.recognizer, job = std::move(job), sender = app.sender] {
                                sender.send(Message{recognize_page(recognizer.get(), job)});
                              });
}

void recognition_finished(Pagora& app, msg::RecognitionFinished message) {
  // Matched by the buffer itself: an edit or a removal since the run started
  // replaced or dropped it, and the result then belongs to no page.
  if (!message.image) return;
  std::size_t index = 0;
  while (index < app.scan_pages.size() && app.scan_pages[index].encoded != message.image) ++index;
  if (index == app.scan_pages.size()) return;
  ScanPage& page = app.scan_pages[index];
  page.recognizing = false;
  if (message.result) {
    page.text = std::move(message.result->text);
    page.words = std::move(message.result->words);
    page.status = std::move(message.result->status);
    page.text_stale = false;
  } else {
    app.notice = notices::recognition_failed(message.result.error());
  }
  if (index == app.selected_index) refresh_current_page(app);
  show_scan_screen(app);
}

}  // namespace pagora::scanning
