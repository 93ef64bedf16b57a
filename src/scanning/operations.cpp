// The scanned document's operations. Not built yet: each message is named
// here so that the dispatcher handles every kind explicitly, and does nothing.
#include "scanning/operations.h"

namespace pagora::scanning {

void show_scan(Pagora&) {}
void select_scanner(Pagora&, msg::SelectScanner) {}
void start_scan(Pagora&) {}
void scan_finished(Pagora&, msg::ScanFinished) {}
void save_scanned_page(Pagora&) {}
void save_scanned_document(Pagora&) {}
void copy_recognized_text(Pagora&) {}
void scan_another_page(Pagora&) {}
void previous_page(Pagora&) {}
void next_page(Pagora&) {}
void move_page_earlier(Pagora&) {}
void move_page_later(Pagora&) {}
void remove_page(Pagora&) {}
void rotate_page(Pagora&) {}
void apply_crop(Pagora&) {}
void recognize_text(Pagora&) {}
void recognition_finished(Pagora&, msg::RecognitionFinished) {}

}  // namespace pagora::scanning
