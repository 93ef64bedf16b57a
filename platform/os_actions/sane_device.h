// Everything that calls libsane, run in the scanner helper process (never in
// the program): listing the scanners and scanning a batch of pages, each
// page's frames handed on as the backend delivers them (sane_frames.h makes
// the image of them, in the program).
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "os_actions/printing.h"
#include "os_actions/sane_frames.h"
#include "os_actions/scanner_protocol.h"

namespace os_actions::printing::sane {

// Initialises libsane; once per process, before any other call here.
void init();

// The devices libsane lists, one entry per device name.
Result<std::vector<Scanner>> list_devices();

// Cancelling the scan under way from another thread (sane_cancel is the one
// call the library allows from elsewhere). A cancel names the latest scan
// asked for: one that arrives before that scan starts still stops it.
class Canceller {
 public:
  // A scan was asked for; answers its number.
  std::uint64_t asked();
  // Cancels the latest scan asked for.
  void cancel();
  bool cancelled(std::uint64_t scan);
  // While `handle` reads for `scan`, a cancel reaches the device at once.
  // Unbinding waits for a cancel in progress to return.
  void bind(std::uint64_t scan, void* handle);
  void unbind();

 private:
  std::mutex m_;
  std::uint64_t latest_ = 0;
  std::uint64_t cancelled_ = 0;
  std::uint64_t running_ = 0;
  void* handle_ = nullptr;
};

// Where a batch goes, in order: each frame's parameters, its data in pieces,
// and the end of each page. Data is read into buffer() (its first
// scanner_protocol::kHeaderBytes left free for the sender's header).
class BatchOutput {
 public:
  virtual ~BatchOutput() = default;
  virtual void frame_start(const Frame& parameters) = 0;
  virtual std::span<std::uint8_t> buffer() = 0;
  virtual void data(std::size_t length) = 0;
  virtual void page_end() = 0;
};

// Scans pages from `request.scanner_id` with its options set by
// option_matchers(): one page from a flatbed, and from a feeder until it is
// empty or `request.max_pages` are done. Every frame passes check_parameters
// and a page stays within kMaxPageBytes.
scanner_protocol::BatchEndMessage scan_batch(const scanner_protocol::ScanRequest& request, std::uint64_t scan,
                                             Canceller& canceller, BatchOutput& out);

}  // namespace os_actions::printing::sane
