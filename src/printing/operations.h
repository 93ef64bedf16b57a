// The print flow from choosing a document to sending the job, one operation
// per message or answer. Each changes only the print session (and the
// notice) and starts the picker, the preview or the print worker; the
// dispatcher decides what to show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/event.h"
#include "printing/session.h"

namespace pagora::print {

// Resets the copies and two-sided choices and the preview, and opens the
// document picker, unless one is open already.
void choose_document(PrintSession& session, Context& cx);

// What the document picker's answer asks of the screen.
enum class Picked : std::uint8_t { Nothing, PrintScreen, PickerFailed };
// Picked: the document is recorded, its printer preselected and its preview
// started, which opens it once for the preview and the job alike and checks
// that it can be printed. Failed: the failure notice is set. Cancelled: nothing.
Picked document_picked(PrintSession& session, Context& cx, vimo_ui::PickAnswer answer);

// The preview's result, kept only while it is the one awaited.
void preview_made(PrintSession& session, Previewed previewed);

void choose_printer(PrintSession& session, std::string queue_name);

// Takes the document and the printer out of the session and starts the
// print worker, which sends the open file the preview read; nothing when
// either is missing or the document is not checked fit to print. A document
// that changed since it was previewed stays, marked Changed, and nothing is
// sent: true then, for the screen to say so.
bool print_document(PrintSession& session, Context& cx);

// The preferred printer of the snapshot, else its first, else none.
std::optional<std::string> default_print_target(const std::optional<ServiceSnapshot>& snapshot);

// Copies for the print service: limited to 1..99, rounded to the nearest
// whole number with halves to even; not a number gives 1.
std::uint16_t round_copies(double value);

}  // namespace pagora::print
