// The dispatcher: one arm per event kind, each a few lines that call the
// operation of its area and say which screen to show. The user's own
// actions open the screen they belong to; answers that arrive later redraw
// their screen only while it is the one shown, so nobody is moved by them.
// Only the refresh result (which brings the dashboard) and the printer
// search's result (which shows the search) move the user.
#include "surface/dispatch.h"

#include <algorithm>

#include "printing/operations.h"
#include "printing/printers.h"
#include "scanning/operations.h"
#include "scanning/saving.h"

namespace pagora::surface {

namespace {

using namespace pagora::msg;

template <class... Arms>
struct Overloaded : Arms... {
  using Arms::operator()...;
};

service::Context common_context(Pagora& app) {
  return {app.snapshot, app.notice, app.sender, *app.services.workers, app.services.printing.shared()};
}

scanning::Context scan_context(Pagora& app) {
  return {common_context(app), app.services.recognizer.shared(), *app.services.clipboard, *app.services.portal};
}

print::Context print_context(Pagora& app) {
  return {common_context(app), app.services.thumbnailer.shared(), *app.services.portal};
}

print::PrinterWork printer_work(Pagora& app) {
  return {*app.services.workers, app.services.printing.shared(), app.sender};
}

// A scanning operation started by the user opens the scan screen.
void user_scan(Pagora& app, scanning::Show show) {
  if (show == scanning::Show::ScanScreen) app.show(Screen::Scan);
}

// A scanning answer redraws the scan screen only where it is shown.
void late_scan(Pagora& app, scanning::Show show) {
  if (show == scanning::Show::ScanScreen) app.rebuild_if(Screen::Scan);
}

// A new notice appears at once on the screens that carry one.
void redraw_notice(Pagora& app) {
  if (app.screen == Screen::Dashboard || app.screen == Screen::Queue || app.screen == Screen::Scan) app.rebuild();
}

void refresh(Pagora& app) {
  app.notice.reset();
  app.show(Screen::Loading);
  app.start_refresh();
}

void show_dashboard(Pagora& app) {
  // A capture under way goes on; its page joins the document when it comes.
  app.scan.confirming_discard = false;
  app.show(Screen::Dashboard);
}

void show_device(Pagora& app, const std::string& queue_name) {
  if (!app.snapshot || !app.snapshot->queues) return;
  const auto& queues = *app.snapshot->queues;
  if (std::ranges::none_of(queues, [&](const auto& q) { return q.name == queue_name; })) return;
  app.shown_queue = queue_name;
  app.show(Screen::Printer);
}

void find_printers(Pagora& app) {
  app.discovery.reset();
  // The typed address stays; an answer to an earlier asking is dropped.
  app.address.state = screens::AddressSearch::Idle{};
  ++app.address.run;
  app.show(Screen::Discovery);
  app.services.workers->start(std::string(service::kDiscoveryWorker),
                              [printing = app.services.printing.shared(), sender = app.sender] {
                                sender.send(Message{DiscoveryFinished{printing->discover_driverless()}});
                              });
}

void add_printer_address(Pagora& app, AddPrinterAddress request) {
  // From elsewhere (a script), the search opens, so that the outcome is seen.
  if (app.screen != Screen::Discovery) find_printers(app);
  if (request.address) app.address.text->set(std::move(*request.address));
  print::add_printer_at(printer_work(app), app.address, app.address.text->get());
  app.rebuild_if(Screen::Discovery);
}

void operation_finished(Pagora& app, OperationFinished done) {
  app.notice = Notice{std::move(done.title), std::move(done.body), done.success};
  // On the scan screen, in either mode, the notice shows where the user is;
  // elsewhere the refresh brings the dashboard with it.
  if (app.screen == Screen::Scan) {
    app.rebuild();
  } else {
    app.start_refresh();
  }
}

void document_picked(Pagora& app, ev::DocumentPicked picked) {
  auto cx = print_context(app);
  switch (print::document_picked(app.print, cx, std::move(picked.answer))) {
    case print::Picked::Nothing: return;
    case print::Picked::PrintScreen: app.show(Screen::Print); return;
    case print::Picked::PickerFailed: app.show(Screen::Dashboard); return;
  }
}

void preview_made(Pagora& app, ev::PreviewMade made) {
  // A preview for a print screen the user has left has nowhere to go.
  if (app.screen != Screen::Print) return;
  print::preview_made(app.print, std::move(made.previewed));
  app.rebuild();
}

void refresh_finished(Pagora& app, ev::RefreshFinished finished) {
  const bool first = !app.snapshot;
  app.snapshot = std::move(finished.snapshot);
  // The question before quitting waits for its answer; a printer search
  // opened before the first lists arrived stays open.
  if (app.screen == Screen::Quit) return;
  if (first && app.screen == Screen::Discovery) return;
  app.show(Screen::Dashboard);
}

void save_finished(Pagora& app, ev::SaveFinished finished) {
  auto cx = scan_context(app);
  if (scanning::save_finished(app.scan, cx, std::move(finished))) {
    app.close_requested = true;
    return;
  }
  redraw_notice(app);
}

void quit_requested(Pagora& app) {
  if (app.quit_confirmed || !app.scan.unsaved()) {
    app.close_requested = true;
    return;
  }
  if (app.screen != Screen::Quit) app.before_quit = app.screen;
  app.show(Screen::Quit);
}

void quit_save(Pagora& app) {
  // The save happens where the document is, so its outcome is seen there.
  auto cx = scan_context(app);
  scanning::review_pages(app.scan);
  app.show(Screen::Scan);
  scanning::save_scanned_document(app.scan, cx, /*then_quit=*/true);
}

void quit_cancel(Pagora& app) {
  if (app.screen != Screen::Quit) return;
  app.show(app.before_quit);
  if (app.screen == Screen::Quit) app.show(Screen::Dashboard);
}

}  // namespace

// Every kind has its own arm and there is no generic one, so a new kind
// without a handler fails to compile instead of being swallowed.
void dispatch_message(Pagora& app, Message message) {
  auto scan = scan_context(app);
  auto print_cx = print_context(app);
  std::visit(
      Overloaded{
          [&](Refresh) { refresh(app); },
          [&](ShowDashboard) { show_dashboard(app); },
          [&](ShowQueue) { app.show(Screen::Queue); },
          [&](ShowHistory) { app.show(Screen::History); },
          [&](ShowDiagnostics) { app.show(Screen::Diagnostics); },
          [&](FindPrinters) { find_printers(app); },
          [&](DiscoveryFinished& m) {
            app.discovery = std::move(m.result);
            app.show(Screen::Discovery);
          },
          [&](AddPrinter& m) { print::add_printer(printer_work(app), m.printer); },
          [&](AddPrinterAddress& m) { add_printer_address(app, std::move(m)); },
          [&](ShowDevice& m) { show_device(app, m.queue_name); },
          [&](SetDefaultPrinter& m) { print::set_default_printer(printer_work(app), m.queue_name); },
          [&](SetPrinterEnabled& m) { print::set_printer_enabled(printer_work(app), m.queue_name, m.enabled); },
          [&](RequestCancelJob& m) {
            app.cancel_confirmation = m.job_id;
            app.show(Screen::Queue);
          },
          [&](CancelJob& m) {
            app.cancel_confirmation.reset();
            print::cancel_job(printer_work(app), m.job_id);
          },
          [&](RetryJob& m) { print::retry_job(printer_work(app), m.job_id); },
          [&](OperationFinished& m) { operation_finished(app, std::move(m)); },
          [&](ChooseDocument) { print::choose_document(app.print, print_cx); },
          [&](ChoosePrintPrinter& m) {
            print::choose_printer(app.print, std::move(m.queue_name));
            app.show(Screen::Print);
          },
          [&](PrintDocument) {
            // A document that changed since its preview is said on the screen.
            if (print::print_document(app.print, print_cx)) app.rebuild_if(Screen::Print);
          },
          [&](ClosePrintDocument) {
            app.print = {};
            app.show(Screen::Dashboard);
          },
          [&](ShowScan) { user_scan(app, scanning::open(app.scan, scan)); },
          [&](SelectScanner& m) { user_scan(app, scanning::select_scanner(app.scan, std::move(m))); },
          [&](StartScan) { user_scan(app, scanning::start_scan(app.scan, scan)); },
          [&](ScanFinished& m) { late_scan(app, scanning::scan_finished(app.scan, scan, std::move(m))); },
          [&](SaveScannedPage) { scanning::save_scanned_page(app.scan, scan); },
          [&](SaveScannedDocument) { scanning::save_scanned_document(app.scan, scan); },
          [&](CopyRecognizedText) { user_scan(app, scanning::copy_recognized_text(app.scan, scan)); },
          [&](ScanAnotherPage) { user_scan(app, scanning::scan_another_page(app.scan, scan)); },
          [&](PreviousPage) { user_scan(app, scanning::previous_page(app.scan)); },
          [&](NextPage) { user_scan(app, scanning::next_page(app.scan)); },
          [&](MovePageEarlier) { user_scan(app, scanning::move_page_earlier(app.scan)); },
          [&](MovePageLater) { user_scan(app, scanning::move_page_later(app.scan)); },
          [&](RemovePage) { user_scan(app, scanning::remove_page(app.scan, scan)); },
          [&](RotatePage) { user_scan(app, scanning::rotate_page(app.scan, scan)); },
          [&](ApplyCrop) { user_scan(app, scanning::apply_crop(app.scan, scan)); },
          [&](RecognizeText) { user_scan(app, scanning::recognize_text(app.scan, scan)); },
          [&](RecognitionFinished& m) { late_scan(app, scanning::recognition_finished(app.scan, scan, std::move(m))); },
      },
      message);
}

void dispatch(Pagora& app, Event event) {
  std::visit(Overloaded{
                 [&](Message& m) { dispatch_message(app, std::move(m)); },
                 [&](ev::DocumentPicked& e) { document_picked(app, std::move(e)); },
                 [&](ev::PreviewMade& e) { preview_made(app, std::move(e)); },
                 [&](ev::SavePicked& e) {
                   auto cx = scan_context(app);
                   if (scanning::save_picked(app.scan, cx, std::move(e.answer)) == scanning::Show::ScanScreen) {
                     redraw_notice(app);
                   }
                 },
                 [&](ev::RefreshFinished& e) { refresh_finished(app, std::move(e)); },
                 [&](ev::SaveFinished& e) { save_finished(app, std::move(e)); },
                 [&](ev::SaveProgress& e) { late_scan(app, scanning::save_progress(app.scan, std::move(e))); },
                 [&](ev::ScanAllPages) {
                   auto cx = scan_context(app);
                   user_scan(app, scanning::scan_all_pages(app.scan, cx));
                 },
                 [&](ev::BatchPage& e) {
                   auto cx = scan_context(app);
                   late_scan(app, scanning::batch_page(app.scan, cx, std::move(e)));
                 },
                 [&](ev::BatchProgress& e) { late_scan(app, scanning::batch_progress(app.scan, e)); },
                 [&](ev::BatchFinished& e) {
                   auto cx = scan_context(app);
                   late_scan(app, scanning::batch_finished(app.scan, cx, std::move(e)));
                   // A failure said at the end shows where the user is.
                   redraw_notice(app);
                 },
                 [&](ev::RemoveBlankPages) { user_scan(app, scanning::remove_blank_pages(app.scan)); },
                 [&](ev::SettingChanged) { app.rebuild_if(Screen::Scan); },
                 [&](ev::CancelScan) { user_scan(app, scanning::cancel_scan(app.scan)); },
                 [&](ev::ReviewPages) { user_scan(app, scanning::review_pages(app.scan)); },
                 [&](ev::NewDocument) { user_scan(app, scanning::new_document(app.scan)); },
                 [&](ev::DiscardPages) {
                   auto cx = scan_context(app);
                   user_scan(app, scanning::discard_pages(app.scan, cx));
                 },
                 [&](ev::KeepPages) { user_scan(app, scanning::keep_pages(app.scan)); },
                 [&](ev::RotatePageLeft) {
                   auto cx = scan_context(app);
                   user_scan(app, scanning::rotate_page(app.scan, cx, scanning::Turn::Left));
                 },
                 [&](ev::RotatePageHalf) {
                   auto cx = scan_context(app);
                   user_scan(app, scanning::rotate_page(app.scan, cx, scanning::Turn::Half));
                 },
                 [&](ev::UndoPageStep) {
                   auto cx = scan_context(app);
                   user_scan(app, scanning::undo_page_step(app.scan, cx));
                 },
                 [&](ev::RedoPageStep) {
                   auto cx = scan_context(app);
                   user_scan(app, scanning::redo_page_step(app.scan, cx));
                 },
                 [&](ev::QuitRequested) { quit_requested(app); },
                 [&](ev::QuitSave) { quit_save(app); },
                 [&](ev::QuitDiscard) {
                   app.quit_confirmed = true;
                   app.close_requested = true;
                 },
                 [&](ev::QuitCancel) { quit_cancel(app); },
                 [&](ev::AddressProbed& e) {
                   if (print::address_probed(printer_work(app), app.address, std::move(e)))
                     app.rebuild_if(Screen::Discovery);
                 },
             },
             event);
}

}  // namespace pagora::surface
