// Everything the dispatcher handles: the messages of controls, automation
// and workers, and the few events that are not messages — the answers the
// root's update takes from its one-shot channels, the scanned document's
// own controls and the save worker's outcome. One type, so that every state
// change goes through the one dispatcher.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "model/message.h"
#include "model/notice.h"
#include "model/opened_document.h"
#include "model/snapshot.h"
#include "thumbnail/thumbnail.h"
#include "vimo_ui/channel.h"
#include "vimo_ui/picker.h"

namespace pagora {

// Which save picker is open: a page as an image, or the document as a PDF.
enum class SaveKind : std::uint8_t { Page, Document };

namespace ev {

// ---- Answers update takes from its one-shot channels ----

// A closed channel arrives as Failed.
struct DocumentPicked {
  vimo_ui::PickAnswer answer;
};
// A closed channel arrives as a failure whose check could not run.
struct PreviewMade {
  Previewed previewed;
};
struct SavePicked {
  vimo_ui::PickAnswer answer;
};
struct RefreshFinished {
  ServiceSnapshot snapshot;
};

// ---- A printer asked at its address ----

// `run` names the asking it answers: only the latest one's answer is shown.
// `shown` is the address as the screen names it.
struct AddressProbed {
  std::uint64_t run = 0;
  std::string shown;
  os_actions::printing::ProbeResult result;
};

// ---- The save worker's outcome ----

// `revision` is the document's revision the bytes were made from: a document
// saved and not changed since needs no question before it is let go.
struct SaveFinished {
  SaveKind kind = SaveKind::Page;
  std::uint64_t revision = 0;
  Notice outcome;
};

// What a document's save is doing, for the screen to say while it lasts
// (empty: nothing worth saying). `revision` is the save's, as above.
struct SaveProgress {
  std::uint64_t revision = 0;
  std::string status;
};

// ---- Controls of the scanned document and of quitting ----

// ---- A batch of sheets from the feeder ----

struct ScanAllPages {};  // the control that starts one
// A page scanned and made, its text not read yet; `whole` is its RGBA
// (page.width × page.height), for the recogniser, which the page itself does
// not keep.
struct BatchPage {
  std::uint64_t run = 0;
  ScanPage page;
  SharedBytes whole;
};
struct BatchProgress {
  std::uint64_t run = 0;
  os_actions::printing::ScanProgress progress;
};
struct BatchFinished {
  std::uint64_t run = 0;
  os_actions::printing::BatchResult result;
};
struct RemoveBlankPages {};
// A page setting that other controls depend on was changed.
struct SettingChanged {};

struct CancelScan {};    // the capture screen's Cancel while a page scans
struct ReviewPages {};   // back from the capture settings to the pages held
struct NewDocument {};   // asks before the pages are let go
struct DiscardPages {};  // the answer that lets them go
struct KeepPages {};     // the answer that keeps them
// Page tools beside the quarter turn clockwise, and taking page operations
// back or doing them again.
struct RotatePageLeft {};
struct RotatePageHalf {};
struct UndoPageStep {};
struct RedoPageStep {};
struct QuitRequested {};  // the window is asked to close while pages are not saved
struct QuitSave {};       // save, then quit
struct QuitDiscard {};    // quit without saving
struct QuitCancel {};     // stay

}  // namespace ev

using Event =
    std::variant<Message, ev::DocumentPicked, ev::PreviewMade, ev::SavePicked, ev::RefreshFinished, ev::SaveFinished,
                 ev::SaveProgress, ev::ScanAllPages, ev::BatchPage, ev::BatchProgress, ev::BatchFinished,
                 ev::RemoveBlankPages, ev::SettingChanged, ev::CancelScan, ev::ReviewPages, ev::NewDocument,
                 ev::DiscardPages, ev::KeepPages, ev::RotatePageLeft, ev::RotatePageHalf, ev::UndoPageStep,
                 ev::RedoPageStep, ev::QuitRequested, ev::QuitSave, ev::QuitDiscard, ev::QuitCancel, ev::AddressProbed>;

using EventSender = vimo_ui::Sender<Event>;

// The message of kind M an event carries, or null.
template <class M>
const M* message_if(const Event& event) {
  const auto* message = std::get_if<Message>(&event);
  return message ? std::get_if<M>(message) : nullptr;
}

}  // namespace pagora
