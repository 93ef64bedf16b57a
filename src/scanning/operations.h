// The scanned document's operations, one per scanning message. The
// dispatcher's arms call these; each changes only the scanning fields of the
// root widget, starts the scanning workers and rebuilds the scan screen.
#pragma once

#include "model/message.h"
#include "surface/pagora.h"

namespace pagora::scanning {

using surface::Pagora;

// Rebuilds the scan screen from the root's state; nothing without a snapshot.
void show_scan_screen(Pagora& app);

void show_scan(Pagora& app);
void select_scanner(Pagora& app, msg::SelectScanner message);
void start_scan(Pagora& app);
void scan_finished(Pagora& app, msg::ScanFinished message);
void copy_recognized_text(Pagora& app);
void scan_another_page(Pagora& app);
void previous_page(Pagora& app);
void next_page(Pagora& app);
void move_page_earlier(Pagora& app);
void move_page_later(Pagora& app);
void remove_page(Pagora& app);
void rotate_page(Pagora& app);
void apply_crop(Pagora& app);
void recognize_text(Pagora& app);
void recognition_finished(Pagora& app, msg::RecognitionFinished message);

}  // namespace pagora::scanning
