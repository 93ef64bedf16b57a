// The scanned document as the program holds it for the whole run: its pages
// and selection, whether the capture settings or a page are shown, the
// running capture, the scanner and the page settings, the crop frame, the
// open save picker, and what has been saved. Plain data owned by the root;
// the operations in operations.h change it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "model/event.h"
#include "model/notice.h"
#include "model/scan_page.h"
#include "model/snapshot.h"
#include "os_actions/printing.h"
#include "pdf/writer.h"
#include "scanning/history.h"
#include "scanning/recognition_queue.h"
#include "scanning/recognizer.h"
#include "scanning/settings.h"
#include "service/context.h"
#include "service/workers.h"
#include "vimo_ui/clipboard.h"
#include "vimo_ui/local_state.h"
#include "vimo_ui/picker.h"

namespace pagora::scanning {

// Capture shows the scanner and the page settings; Review shows the selected page.
enum class Mode : std::uint8_t { Capture, Review };

// A batch of sheets under way: the sheet being scanned, how far it has come,
// and the choices made when it started.
struct Batch {
  std::uint32_t sheet = 1;
  std::optional<double> fraction;  // of the sheet's data, when the scanner tells
  bool skip_blank = false;
  std::uint32_t skipped = 0;  // blank pages left out so far
  bool stopping = false;      // Cancel was pressed: the pages already scanned still come
};

// The capture under way: its number, which its results carry back, the
// means to ask the scanner to stop, and, for a batch, how it goes.
struct ScanRun {
  std::uint64_t id = 0;
  std::stop_source stop;
  std::optional<Batch> batch;
};

// The last page decoded or edited, kept whole for its next edit: rotating a
// page again, or cropping it after a turn, needs no decoding.
struct WholePixels {
  SharedBytes identity;  // the page's encoded buffer
  SharedBytes rgba;      // width × height × 4
};

// What an open save picker's answer will save, and whether quitting waits on it.
struct SaveRequest {
  SaveKind kind = SaveKind::Page;
  bool then_quit = false;
};

// A save under way: the revision its bytes were made from.
struct SaveInFlight {
  std::uint64_t revision = 0;
  bool then_quit = false;
  std::string status = {};  // what it is doing, when that is worth saying
};

struct ScanSession {
  std::vector<ScanPage> pages;
  std::size_t selected = 0;
  Mode mode = Mode::Capture;
  std::optional<ScanRun> running;
  std::uint64_t last_run = 0;
  std::optional<std::string> scanner;
  SettingCells settings;
  vimo_ui::LocalState<vimo_ui::CropSelection> crop = vimo_ui::local_state(vimo_ui::CropSelection{});
  WholePixels whole;
  // The page operations that can be taken back, and the notice of a removal
  // that offers to take it back while it is the notice shown.
  PageHistory history;
  std::optional<Notice> removal_notice;
  std::shared_ptr<RecognitionQueue> recognition = std::make_shared<RecognitionQueue>();

  std::optional<vimo_ui::OneshotReceiver<vimo_ui::PickAnswer>> pending_save_pick;
  SaveRequest save_request;
  std::optional<SaveInFlight> saving;
  // How the document is saved: the choice of the last save, offered again.
  pdf::Output save_output = pdf::Output::Lossless;

  // Counts every change to the pages; `saved_revision` is the revision the
  // last successful save of the document was made from.
  std::uint64_t revision = 0;
  std::uint64_t saved_revision = 0;
  // "Discard N scanned pages?" is being asked.
  bool confirming_discard = false;

  // The page shown in review, or none while the capture settings are shown.
  const ScanPage* current_page() const {
    return mode == Mode::Review && selected < pages.size() ? &pages[selected] : nullptr;
  }
  bool scanning() const { return running.has_value(); }
  const Batch* batch() const { return running && running->batch ? &*running->batch : nullptr; }
  // Pages that would be lost if the document were let go now.
  bool unsaved() const { return !pages.empty() && revision != saved_revision; }
};

// What the scanned document's operations reach outside it, beyond what every
// area does: the recogniser, the clipboard and the file picker.
struct Context : service::Context {
  const std::shared_ptr<Recognizer>& recognizer;
  vimo_ui::Clipboard& clipboard;
  vimo_ui::Portal& portal;
};

}  // namespace pagora::scanning
