// Saving the scanned document or one page: the save pickers, what their
// answers write, and what a finished save leaves behind.
#pragma once

#include <string>

#include "model/event.h"
#include "scanning/operations.h"
#include "scanning/session.h"

namespace pagora::scanning {

// Open a save picker, unless one is open already. A page needs a page shown;
// the document needs a page. `then_quit` makes a successful save end the program.
Show save_scanned_page(ScanSession& session, Context& cx);
Show save_scanned_document(ScanSession& session, Context& cx, bool then_quit = false);

// The save picker's answer: picked starts the save worker, a failure sets
// its notice, a cancel does nothing.
Show save_picked(ScanSession& session, Context& cx, vimo_ui::PickAnswer answer);

// What a document's save is doing, while it says.
Show save_progress(ScanSession& session, ev::SaveProgress progress);

// A finished save: its notice, and what it saved. True when the program
// should now quit (the save asked for that, and it succeeded).
bool save_finished(ScanSession& session, Context& cx, ev::SaveFinished finished);

// The picked path with "png" or "pdf" added when it has no extension.
std::string with_default_extension(const std::string& path, SaveKind kind);

}  // namespace pagora::scanning
