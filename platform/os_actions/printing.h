// Records and the service interface of the print and scan layer: what the
// program knows of queues, jobs and scanners, and every operation it can ask.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace os_actions::printing {

// Every operation answers a value or a failure text. The text is for
// diagnostics only; the program never shows it.
template <class T>
using Result = std::expected<T, std::string>;
using Done = Result<void>;

enum class PrinterState : std::uint8_t { Idle = 0, Printing = 1, Paused = 2, Unreachable = 3 };

// A raw byte: values outside the named ones can arrive and must survive.
enum class JobState : std::uint8_t {
  Pending = 0,
  Held = 1,
  Processing = 2,
  Stopped = 3,
  Canceled = 4,
  Aborted = 5,
  Completed = 6,
  Unknown = 255,
};

bool is_active(JobState state);    // 0..3
bool is_finished(JobState state);  // 4..6

struct Supply {
  std::string name;
  std::optional<std::string> colour;  // "#rrggbb"
  std::optional<std::uint8_t> level;  // percent 0..100; absent when unknown
  friend bool operator==(const Supply&, const Supply&) = default;
};

struct PrinterQueue {
  std::string name;
  std::vector<std::string> state_reasons;
  std::optional<std::vector<Supply>> supplies;
  bool responded = false;
  std::optional<std::string> state_message;  // not read by the program
  bool is_default = false;
  bool accepting = true;
  PrinterState state = PrinterState::Idle;
  friend bool operator==(const PrinterQueue&, const PrinterQueue&) = default;
};

struct PrintJob {
  std::string id;
  std::string owner;
  std::string time;
  std::string queue_name;
  std::vector<std::string> state_reasons;
  std::optional<std::string> document_name;
  std::optional<std::uint32_t> pages_done;
  std::optional<std::uint32_t> pages_total;
  std::uint64_t size_bytes = 0;
  JobState state = JobState::Pending;
  friend bool operator==(const PrintJob&, const PrintJob&) = default;

  // Whole percentage from what the record carries; never blocks (UI thread).
  static std::optional<std::uint32_t> progress_percent(const PrintJob& job);
};

struct Scanner {
  std::string id;
  std::string name;
  friend bool operator==(const Scanner&, const Scanner&) = default;
};

struct FoundPrinter {
  std::string uri;
  std::string name;
  std::optional<std::string> location;
  friend bool operator==(const FoundPrinter&, const FoundPrinter&) = default;
};

// The service's own codes; values outside the named ones never reach it.
enum class ColourMode : std::uint8_t { Colour = 0, Grayscale = 1, Text = 2 };
enum class PaperSource : std::uint8_t { Flatbed = 0, Feeder = 1, TwoSided = 2 };

struct ScanOptions {
  std::uint16_t resolution_dpi = 300;  // 150, 300 or 600
  ColourMode colour_mode = ColourMode::Colour;
  PaperSource source = PaperSource::Flatbed;
  friend bool operator==(const ScanOptions&, const ScanOptions&) = default;
};

// The encoded image file of one scanned page (PNG).
using ImageBytes = std::vector<std::uint8_t>;

// A page's pixels as 8-bit RGBA: rows from the top, no padding between them,
// rgba.size() == width * height * 4.
struct RgbaPixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// One scanned page, handed to the caller, who owns all of it.
struct ScannedImage {
  ImageBytes encoded;  // the image file, in whatever format the service chose
  // The same page already decoded, when the service held its pixels anyway:
  // byte for byte what decoding `encoded` to RGBA gives, so a caller may use
  // these instead of decoding. Absent whenever the service cannot promise
  // that; the caller then decodes `encoded` itself.
  std::optional<RgbaPixels> pixels;
};

// How far a batch has come: the page under way (1 for the first) and the
// share of its data received, when the scanner says how long the page is.
struct ScanProgress {
  std::uint32_t page = 1;
  std::optional<double> fraction;
};

// How a batch of pages ended. Pages handed over before the end are kept by
// the caller whatever the end.
enum class BatchEnd : std::uint8_t {
  Done,         // the pages asked for, or the feeder ran out after at least one
  FeederEmpty,  // no sheet for the first page
  Jammed,       // the paper jammed at page `pages` + 1
  CoverOpen,    // a cover opened at page `pages` + 1
  Cancelled,    // the caller's stop: the page under way was cancelled
  Failed,       // anything else at page `pages` + 1: a device fault, a stall, a crash
};

struct BatchResult {
  BatchEnd end = BatchEnd::Done;
  std::uint32_t pages = 0;  // handed over to `page` before the end
  std::string detail;       // for diagnostics only
};

// Called on the scanning thread, in order: `progress` while a page comes in,
// `page` once it is whole.
struct BatchSinks {
  std::function<void(ScannedImage)> page;
  std::function<void(ScanProgress)> progress;
};

// The operations, each with one line: what it takes (name: ...), what it
// answers (->), and when it fails ("fails:"; the failure text is for
// diagnostics only). Every one may be called from any thread, concurrently
// with any other, and answers within a bounded time, failing once the bound
// has passed (the bounds are the implementation's: SystemServiceOptions).
class PrintingService {
 public:
  virtual ~PrintingService() = default;

  // -> every queue, sorted, its printer asked directly where possible; fails: print service unreachable or late.
  virtual Result<std::vector<PrinterQueue>> queues() = 0;
  // -> unfinished jobs and the most recent finished ones, sorted; fails: print service unreachable or late.
  virtual Result<std::vector<PrintJob>> jobs() = 0;
  // -> every scanner, one entry per device; fails: scanner library busy, stuck or late.
  virtual Result<std::vector<Scanner>> scanners() = 0;
  // -> printers on the network that are not queues yet; fails: search or print service unreachable or late.
  virtual Result<std::vector<FoundPrinter>> discover_driverless() = 0;
  // uri: an ipp, ipps or dnssd address; name: shown name, made a free queue name; fails: other address, refused.
  virtual Done add_driverless(const std::string& uri, const std::string& name) = 0;
  // queue_name: a queue the service knows, made this user's default; fails: unknown queue, options not written.
  virtual Done set_default(const std::string& queue_name) = 0;
  // queue_name; enabled: resume and accept jobs, else pause; fails: unknown queue, refused, service unreachable.
  virtual Done set_enabled(const std::string& queue_name, bool enabled) = 0;
  // job_id: a PrintJob::id; fails: malformed id, unknown or finished job, refused, service unreachable.
  virtual Done cancel_job(const std::string& job_id) = 0;
  // job_id: a PrintJob::id, printed again from the start; fails: malformed id, unknown job, refused.
  virtual Done retry_job(const std::string& job_id) = 0;
  // path: a readable regular file, sent as is to queue_name; copies: 1..99; two_sided: long edge; fails: else, refused.
  virtual Done print_document(const std::string& path, const std::string& queue_name, std::uint16_t copies,
                              bool two_sided) = 0;
  // scanner_id: a Scanner::id; options: nearest the scanner offers; -> one page; fails: unknown, device fault, stall,
  // or `stop` requested (the scanner is asked to cancel the page under way).
  virtual Result<ScannedImage> scan_page(const std::string& scanner_id, const ScanOptions& options,
                                         std::stop_token stop) = 0;
  Result<ScannedImage> scan_page(const std::string& scanner_id, const ScanOptions& options) {
    return scan_page(scanner_id, options, std::stop_token{});
  }
  // scanner_id, options as scan_page; max_pages: 0 = until the feeder is empty (a flatbed gives one page); -> each
  // page to sinks.page as it arrives, then how it ended; never fails as a whole: a device fault ends the batch and
  // keeps the pages before it.
  virtual BatchResult scan_batch(const std::string& scanner_id, const ScanOptions& options, std::uint32_t max_pages,
                                 std::stop_token stop, const BatchSinks& sinks) = 0;
};

}  // namespace os_actions::printing
