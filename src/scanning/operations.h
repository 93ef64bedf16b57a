// The scanned document's operations, one per scanning message or event. Each
// changes only the session (and the notice), starts the scanning workers,
// and answers whether the scan screen has something new to show; the
// dispatcher decides whether that means opening it (the user's own action)
// or redrawing it only if it is the screen shown (a worker's late result).
#pragma once

#include "model/event.h"
#include "model/message.h"
#include "scanning/session.h"

namespace pagora::scanning {

enum class Show : bool { Nothing = false, ScanScreen = true };

// Opens the scan screen on the document as it is: its pages when it has
// some, else the capture settings with the first scanner chosen.
Show open(ScanSession& session, Context& cx);
Show select_scanner(ScanSession& session, msg::SelectScanner message);
Show start_scan(ScanSession& session, Context& cx);
// A result that belongs to no running capture is dropped.
Show scan_finished(ScanSession& session, Context& cx, msg::ScanFinished message);
// Asks the scanner to stop; the page that capture would have made is not added.
Show cancel_scan(ScanSession& session);

// A batch of sheets from the feeder: started by the user, then its pages,
// its progress and its end as they arrive.
Show scan_all_pages(ScanSession& session, Context& cx);
Show batch_page(ScanSession& session, Context& cx, ev::BatchPage page);
Show batch_progress(ScanSession& session, ev::BatchProgress progress);
Show batch_finished(ScanSession& session, Context& cx, ev::BatchFinished finished);
Show remove_blank_pages(ScanSession& session);
Show copy_recognized_text(ScanSession& session, Context& cx);
Show scan_another_page(ScanSession& session, Context& cx);
Show review_pages(ScanSession& session);
Show previous_page(ScanSession& session);
Show next_page(ScanSession& session);
Show move_page_earlier(ScanSession& session);
Show move_page_later(ScanSession& session);
Show remove_page(ScanSession& session);
Show rotate_page(ScanSession& session, Context& cx);
Show apply_crop(ScanSession& session, Context& cx);
Show recognize_text(ScanSession& session, Context& cx);
Show recognition_finished(ScanSession& session, Context& cx, msg::RecognitionFinished message);

// Letting the document go: asked first, then done or not.
Show new_document(ScanSession& session);
Show discard_pages(ScanSession& session, Context& cx);
Show keep_pages(ScanSession& session);

}  // namespace pagora::scanning
