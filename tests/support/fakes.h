// Fakes for the root widget's collaborators: a service whose answers a test
// sets, a worker starter whose closures run when the test says, a portal
// whose answers the test sends.
#pragma once

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "surface/pagora.h"
#include "vimo_ui/testing.h"

namespace pagora {

// Notices in test failures as their words.
inline void PrintTo(const Notice& notice, std::ostream* os) {
  *os << "{\"" << notice.title << "\", \"" << notice.body << "\", " << (notice.success ? "success" : "failure") << "}";
}

}  // namespace pagora

namespace pagora::testing {

namespace printing = os_actions::printing;

class FakePrinting final : public printing::PrintingService {
 public:
  printing::Result<std::vector<printing::PrinterQueue>> queues_result = std::vector<printing::PrinterQueue>{};
  printing::Result<std::vector<printing::PrintJob>> jobs_result = std::vector<printing::PrintJob>{};
  printing::Result<std::vector<printing::Scanner>> scanners_result = std::vector<printing::Scanner>{};
  printing::Result<std::vector<printing::FoundPrinter>> found_result = std::vector<printing::FoundPrinter>{};
  bool operations_fail = false;

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  printing::Result<std::vector<printing::PrinterQueue>> queues() override { return record("queues"), queues_result; }
  printing::Result<std::vector<printing::PrintJob>> jobs() override { return record("jobs"), jobs_result; }
  printing::Result<std::vector<printing::Scanner>> scanners() override { return record("scanners"), scanners_result; }
  printing::Result<std::vector<printing::FoundPrinter>> discover_driverless() override {
    return record("discover"), found_result;
  }
  printing::Done add_driverless(const std::string& uri, const std::string& name) override {
    return done("add " + uri + " " + name);
  }
  printing::Done set_default(const std::string& q) override { return done("default " + q); }
  printing::Done set_enabled(const std::string& q, bool enabled) override {
    return done(std::string(enabled ? "resume " : "pause ") + q);
  }
  printing::Done cancel_job(const std::string& id) override { return done("cancel " + id); }
  printing::Done retry_job(const std::string& id) override { return done("retry " + id); }
  printing::Done print_document(const std::string& path, const std::string& q, std::uint16_t copies,
                                bool two_sided) override {
    return done("print " + path + " " + q + " " + std::to_string(copies) + (two_sided ? " two-sided" : " one-sided"));
  }
  // Recorded as "print PATH QUEUE COPIES SIDES", the path being the open
  // file's as the system names it; what it held is kept in `printed`.
  std::vector<std::string> printed;
  printing::Result<std::string> print_file(const printing::DocumentFile& d, const std::string& q, std::uint16_t copies,
                                           bool two_sided) override {
    char link[4096] = {};
    const std::string proc = "/proc/self/fd/" + std::to_string(d.fd);
    const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
    std::string content;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(d.fd, buffer, sizeof buffer, at);
      if (got <= 0) break;
      content.append(buffer, static_cast<std::size_t>(got));
      at += got;
    }
    {
      std::lock_guard lock(mutex_);
      printed.push_back(std::move(content));
    }
    auto sent = done("print " + std::string(link, n > 0 ? static_cast<std::size_t>(n) : 0) + " " + q + " " +
                     std::to_string(copies) + (two_sided ? " two-sided" : " one-sided"));
    if (!sent) return std::unexpected(sent.error());
    return q + "-1";
  }
  // Answers by URI; a URI without an answer is a black hole.
  std::map<std::string, printing::ProbeResult> probe_results;
  printing::ProbeResult probe_printer(const std::string& uri) override {
    record("probe " + uri);
    std::lock_guard lock(mutex_);
    if (auto it = probe_results.find(uri); it != probe_results.end()) return it->second;
    return std::unexpected(printing::ProbeFailure{printing::ProbeFault::NoAnswer, "nothing there"});
  }
  printing::Result<printing::ImageBytes> scan_result = std::unexpected("no scanner");
  // Handed beside the bytes of a successful scan, as a service that holds
  // the page's pixels does; none by default, so the bytes are decoded.
  std::optional<printing::RgbaPixels> scan_pixels;
  printing::ScanOptions last_scan_options;
  // Whether the capture asked the scanner to stop, seen when the scan returned.
  bool stop_seen = false;
  printing::Result<printing::ScannedImage> scan_page(const std::string& id, const printing::ScanOptions& o,
                                                     std::stop_token stop) override {
    record("scan " + id);
    std::lock_guard lock(mutex_);
    stop_seen = stop.stop_requested();
    last_scan_options = o;
    if (!scan_result) return std::unexpected(scan_result.error());
    return printing::ScannedImage{*scan_result, scan_pixels};
  }
  // A feeder's stack: each entry a sheet's image, or the end a sheet brings
  // (a jam, an empty feeder). When the list runs out the feeder is empty.
  std::vector<std::variant<printing::ImageBytes, printing::BatchEnd>> sheets;
  std::uint32_t last_max_pages = 0;
  // Called after each sheet handed over, with how many were: a test's
  // moment to act while the batch runs.
  std::function<void(std::uint32_t)> after_sheet;
  printing::BatchResult scan_batch(const std::string& id, const printing::ScanOptions& o, std::uint32_t max_pages,
                                   std::stop_token stop, const printing::BatchSinks& sinks) override {
    record("batch " + id);
    std::vector<std::variant<printing::ImageBytes, printing::BatchEnd>> stack;
    {
      std::lock_guard lock(mutex_);
      last_scan_options = o;
      last_max_pages = max_pages;
      stack = sheets;
    }
    std::uint32_t done = 0;
    for (const auto& sheet : stack) {
      if (max_pages != 0 && done == max_pages) break;
      if (stop.stop_requested()) return {printing::BatchEnd::Cancelled, done, "stopped"};
      if (const auto* end = std::get_if<printing::BatchEnd>(&sheet)) return {*end, done, "the stack says so"};
      if (sinks.progress) sinks.progress({done + 1, 0.5});
      sinks.page(printing::ScannedImage{std::get<printing::ImageBytes>(sheet), std::nullopt});
      ++done;
      if (after_sheet) after_sheet(done);
    }
    return {done == 0 ? printing::BatchEnd::FeederEmpty : printing::BatchEnd::Done, done, {}};
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  printing::Done done(std::string call) {
    record(std::move(call));
    if (operations_fail) return std::unexpected("service failure text that must never be shown");
    return {};
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Keeps every started closure until the test runs it.
class ManualStarter final : public service::WorkerStarter {
 public:
  struct Started {
    std::string name;
    service::Work work;
  };
  bool refuse = false;
  std::deque<Started> started;
  std::vector<std::string> names;

  bool start(std::string name, service::Work work) override {
    if (refuse) return false;
    names.push_back(name);
    started.push_back({std::move(name), std::move(work)});
    return true;
  }
  // Runs the oldest waiting closure of that name; false when none waits.
  bool run(std::string_view name) {
    for (auto it = started.begin(); it != started.end(); ++it) {
      if (it->name == name) {
        auto work = std::move(it->work);
        started.erase(it);
        work();
        return true;
      }
    }
    return false;
  }
  void run_all() {
    while (!started.empty()) {
      auto work = std::move(started.front().work);
      started.pop_front();
      work();
    }
  }
};

class FakePortal final : public vimo_ui::Portal {
 public:
  std::vector<vimo_ui::PickRequest> requests;
  std::deque<vimo_ui::OneshotSender<vimo_ui::PickAnswer>> answers;

  vimo_ui::OneshotReceiver<vimo_ui::PickAnswer> pick(vimo_ui::PickRequest request) override {
    requests.push_back(std::move(request));
    auto [tx, rx] = vimo_ui::oneshot<vimo_ui::PickAnswer>();
    answers.push_back(std::move(tx));
    return std::move(rx);
  }
  void answer(vimo_ui::PickAnswer a) {
    auto tx = std::move(answers.front());
    answers.pop_front();
    std::move(tx).send(std::move(a));
  }
};

// Says every path is a PDF and answers a small picture, or the one a test
// set for that path; refuses a path only when a test says so; remembers
// what it was asked. An open file's /proc/self/fd path is named by the
// path it was opened at.
class FakeThumbnailer final : public thumbnail::Thumbnailer {
 public:
  std::map<std::string, thumbnail::Result> results;
  std::map<std::string, thumbnail::Refusal> refusals;
  // How often the drawing of every preview so far was stopped.
  std::atomic<int> stops = 0;

  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  thumbnail::Category category_for_path(const std::string& path) override {
    record("category " + opened_at(path));
    return thumbnail::Category::Pdf;
  }
  thumbnail::Result generate(const std::string& opened, thumbnail::Category category, std::uint32_t size) override {
    const std::string path = opened_at(opened);
    record(fmt::format("generate {} {} {}", path, thumbnail::category_name(category), size));
    if (auto it = results.find(path); it != results.end()) return it->second;
    return picture(2, 3);
  }
  std::optional<thumbnail::Refusal> printing_refusal(const std::string& opened, thumbnail::Category) override {
    const std::string path = opened_at(opened);
    if (auto it = refusals.find(path); it != refusals.end()) return it->second;
    return std::nullopt;
  }
  void stop_previews() override { ++stops; }
  static std::string opened_at(const std::string& path) {
    if (!path.starts_with("/proc/self/fd/")) return path;
    char link[4096] = {};
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
    return n > 0 ? std::string(link, static_cast<std::size_t>(n)) : path;
  }
  static thumbnail::PreviewImage picture(std::uint32_t width, std::uint32_t height) {
    return {width, height, std::make_shared<const std::vector<std::uint8_t>>(4 * width * height, std::uint8_t{200})};
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Answers every recognition with the words (or the failure) a test sets, and
// records the languages it was asked for.
class FakeRecognizer final : public scanning::Recognizer {
 public:
  std::expected<ocr::OcrResult, ocr::OcrError> answer = ocr::OcrResult{};
  // Answers given one each, in order, before `answer` is given again.
  std::deque<std::expected<ocr::OcrResult, ocr::OcrError>> next_answers;
  std::expected<ocr::OcrResult, ocr::OcrError> recognize(const ocr::ImageView& image,
                                                         std::string_view language) override {
    std::lock_guard lock(mutex_);
    languages_.emplace_back(language);
    sizes_.emplace_back(image.width, image.height);
    if (next_answers.empty()) return answer;
    auto next = std::move(next_answers.front());
    next_answers.pop_front();
    return next;
  }
  std::vector<std::string> languages() const {
    std::lock_guard lock(mutex_);
    return languages_;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes() const {
    std::lock_guard lock(mutex_);
    return sizes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> languages_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes_;
};

// Words on one line each, as the engine would report them.
inline ocr::OcrResult words(std::vector<std::string> texts) {
  ocr::OcrResult r;
  r.language = "eng";
  std::uint32_t line = 0;
  for (auto& t : texts)
    r.words.push_back(ocr::OcrWord{std::move(t), 10, 10 + 20 * line, 50, 12, 0.9f, 1, 1, 1, ++line, 1});
  return r;
}

class FakeClipboard final : public vimo_ui::Clipboard {
 public:
  std::vector<std::string> copied;
  void copy(const std::string& text) override { copied.push_back(text); }
};

struct Rig {
  std::shared_ptr<FakePrinting> printing = std::make_shared<FakePrinting>();
  std::shared_ptr<ManualStarter> workers = std::make_shared<ManualStarter>();
  std::shared_ptr<FakePortal> portal = std::make_shared<FakePortal>();
  std::shared_ptr<FakeThumbnailer> thumbnailer = std::make_shared<FakeThumbnailer>();
  std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
  std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();

  surface::Collaborators collaborators() const {
    return {.printing = printing,
            .workers = workers,
            .portal = portal,
            .clipboard = clipboard,
            .thumbnailer = thumbnailer,
            .recognizer = recognizer};
  }
};

// The result of a capture as the running one's would arrive: the document
// takes a page only from the capture it is waiting for. Starts that capture
// (as "Scan page" does) when none runs.
inline Event capture_result(surface::Pagora& app, std::expected<ScanPage, std::string> result) {
  if (!app.scan.running) app.scan.running = scanning::ScanRun{++app.scan.last_run, {}, std::nullopt};
  return Message{msg::ScanFinished{std::move(result), app.scan.running->id}};
}

// Which screen of the catalogue a tree is, by the words only it shows.
inline std::string screen_name(const vimo_ui::Widget& view) {
  using vimo_ui::testing::has_text;
  if (has_text(view, "Getting things ready")) return "loading";
  if (has_text(view, "Set up your first printer")) return "first-run";
  if (has_text(view, "Every document, in one place")) return "queue";
  if (has_text(view, "Status, supplies, and controls")) return "printer";
  if (has_text(view, "Documents retained by your print service")) return "history";
  if (has_text(view, "Add a printer")) return "discovery";
  if (has_text(view, "Useful checks without printer jargon")) return "device-help";
  if (has_text(view, "Review the document and choose a printer")) return "print";
  if (has_text(view, "Quit Pagora?")) return "quit";
  if (has_text(view, "Choose the scanner and how this page should look") ||
      has_text(view, "Review the page before saving it")) {
    return "scan";
  }
  // The device help card is the one part of the dashboard that no failed list hides.
  if (!vimo_ui::testing::buttons_with_id(view, "pagora.diagnostics.open").empty()) return "dashboard";
  return "unknown";
}

inline printing::PrinterQueue queue(std::string name, bool is_default = false) {
  printing::PrinterQueue q;
  q.name = std::move(name);
  q.is_default = is_default;
  q.responded = true;
  return q;
}

inline printing::PrintJob job(std::string id, printing::JobState state) {
  printing::PrintJob j;
  j.id = std::move(id);
  j.state = state;
  j.queue_name = "Office";
  return j;
}

}  // namespace pagora::testing
