// What scanning costs on this machine, in four parts:
//
//   scan to shown   A4 300 dpi colour from SANE's test scanner in a private
//                   stack, the whole path as the program runs it: the scan
//                   and the real recogniser timed where the capture calls
//                   them, and the rest (pixels, the page added, the scan
//                   screen built and rendered offscreen); beside it what
//                   decoding the scanned file to RGBA would cost.
//   edits           "Rotate right" and "Apply crop" as the UI thread runs
//                   them, PNG encode included, on A4 colour pages at 300 and
//                   600 dpi, with the encode's share.
//   saving          a 20-page A4 300 dpi colour document saved as the save
//                   worker does it (Lossless and Compact, streamed into the
//                   file), in a forked child: time and peak memory above the
//                   pages it holds, beside the PDF writer alone on the same
//                   pages already in RGB.
//   holding         resident memory of a root widget with 20 such pages.
//   batch           "Scan all pages" with ten A4 300 dpi colour sheets from
//                   the test scanner's feeder, slowed to about a second a
//                   page as a real feeder scanner, the real recogniser, the
//                   root's loop and renderer as the window runs them: press
//                   to the last page's text shown, against the scanner's
//                   time plus one recognition, and against "Scan page"
//                   pressed ten times, each waiting for its text; and how
//                   long the loop is busy at a stretch meanwhile (what an
//                   automation call waits for before its answer).
//   straighten      what "Straighten pages" adds to making a page from an
//                   A4 300 dpi colour scan, on a page turned 2° and on a
//                   level one (which is measured but left as it is).
//
//   scan_bench [--runs N] [--pages N] [--only scan|edits|save|hold|batch|straighten]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLayout>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os_actions/system_service.h"
#include "pages.h"
#include "pdf/writer.h"
#include "private_stack.h"
#include "scanning/export.h"
#include "scanning/image.h"
#include "scanning/operations.h"
#include "scanning/page_edit.h"
#include "scanning/recognizer.h"
#include "scanning/settings.h"
#include "scanning/workers.h"
#include "service/workers.h"
#include "surface/dispatch.h"
#include "vimo_ui/kinds.h"
#include "vimo_ui/qt/renderer.h"
#include "vimo_ui/qt/style.h"

namespace {

namespace fs = std::filesystem;
using namespace pagora;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// CPU time of this process's threads and of its finished children (the
// recogniser's engine runs as one): a fairer clock than the wall on a
// machine others are loading.
double process_cpu_ms() {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  const auto ms = [](const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  };
  return ms(self) + ms(children);
}

// Wall and CPU milliseconds of one call.
struct Cost {
  double wall = 0, cpu = 0;
};
template <class F>
Cost cost_of(F&& f) {
  const double c0 = process_cpu_ms();
  const auto t0 = Clock::now();
  f();
  return {ms_since(t0), process_cpu_ms() - c0};
}

double status_mib(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field)) return std::strtod(line.c_str() + std::strlen(field), nullptr) / 1024.0;
  return 0;
}

// A rendered A4 scan (sensor noise over grey paper and text), made into a
// page as a capture makes one from a scanner's PNG and pixels: the page, and
// its whole pixels beside it.
scanning::Captured a4_page(unsigned seed, std::uint32_t dpi = 300,
                           pdf_bench::PageKind kind = pdf_bench::PageKind::NoisyScan, bool straighten = false) {
  const auto rgb_page = pdf_bench::render_page(kind, seed);
  const std::uint32_t factor = dpi / 300;
  scanning::RgbaImage image{rgb_page.width * factor, rgb_page.height * factor, {}};
  image.pixels.resize(std::size_t{image.width} * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* in = rgb_page.rgb.data() + (std::size_t{y / factor} * rgb_page.width + x / factor) * 3;
      std::uint8_t* out = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = 255;
    }
  }
  auto png = scanning::encode_png(image);
  ScanRequest request;
  request.language_name = "English";
  request.options.resolution_dpi = static_cast<std::uint16_t>(dpi);
  request.straighten = straighten;
  auto captured = scanning::make_page(
      {std::move(*png), printing::RgbaPixels{image.width, image.height, std::move(image.pixels)}}, request);
  captured->page.status = "Recognized 0 words.";
  captured->page.text = "Benchmark page " + std::to_string(seed);
  return std::move(*captured);
}

// ---- Scan to shown ----

struct NoPortal final : vimo_ui::Portal {
  vimo_ui::OneshotReceiver<vimo_ui::PickAnswer> pick(vimo_ui::PickRequest) override {
    return vimo_ui::oneshot<vimo_ui::PickAnswer>().second;
  }
};

struct NoClipboard final : vimo_ui::Clipboard {
  void copy(const std::string&) override {}
};

// What the shown root needs beside the service and the engine timed here.
surface::Collaborators bench_collaborators(std::shared_ptr<os_actions::printing::PrintingService> printing,
                                           std::shared_ptr<scanning::Recognizer> recognizer) {
  return {.printing = std::move(printing),
          .workers = std::make_shared<service::ThreadStarter>(),
          .portal = std::make_shared<NoPortal>(),
          .clipboard = std::make_shared<NoClipboard>(),
          .thumbnailer = std::make_shared<thumbnail::SystemThumbnailer>(),
          .recognizer = std::move(recognizer)};
}

// A root with a snapshot, on its scan screen, rendered in an offscreen window.
struct ShownApp {
  QWidget window;
  std::unique_ptr<surface::Pagora> app;
  std::unique_ptr<vimo_ui::qt::Renderer> renderer;

  explicit ShownApp(surface::Collaborators c) {
    window.resize(1280, 800);
    window.show();
    app = surface::Pagora::idle(std::move(c));
    app->snapshot = ServiceSnapshot{std::vector<os_actions::printing::PrinterQueue>{},
                                    std::vector<os_actions::printing::PrintJob>{},
                                    std::vector<os_actions::printing::Scanner>{{"test:0", "Test scanner"}}};
    surface::dispatch(*app, msg::ShowScan{});
    renderer = std::make_unique<vimo_ui::qt::Renderer>(&window);
    show();
  }
  void show() {
    renderer->render(*app);
    if (window.layout()) window.layout()->activate();
    QCoreApplication::processEvents();
  }
  // What the loop does with a finished capture: dispatch it, render the new
  // screen. The capture is made the one the document waits for.
  void finish(msg::ScanFinished done) {
    app->scan.running = scanning::ScanRun{++app->scan.last_run, {}, std::nullopt};
    done.run = app->scan.running->id;
    surface::dispatch(*app, Message{std::move(done)});
    show();
  }
};

namespace printing = os_actions::printing;

// The scan and the recogniser timed where the capture calls them, so that the
// rest of the path is the whole less those two within the same run: the
// recogniser's own spread (tens of ms) does not land in the rest.
class TimedPrinting final : public printing::PrintingService {
 public:
  explicit TimedPrinting(printing::PrintingService& inner) : inner_(inner) {}
  Cost last;
  bool last_had_pixels = false;
  printing::Result<std::vector<printing::PrinterQueue>> queues() override { return inner_.queues(); }
  printing::Result<std::vector<printing::PrintJob>> jobs() override { return inner_.jobs(); }
  printing::Result<std::vector<printing::Scanner>> scanners() override { return inner_.scanners(); }
  printing::Result<std::vector<printing::FoundPrinter>> discover_driverless() override {
    return inner_.discover_driverless();
  }
  printing::Done add_driverless(const std::string& uri, const std::string& name) override {
    return inner_.add_driverless(uri, name);
  }
  printing::Done set_default(const std::string& q) override { return inner_.set_default(q); }
  printing::Done set_enabled(const std::string& q, bool enabled) override { return inner_.set_enabled(q, enabled); }
  printing::Done cancel_job(const std::string& id) override { return inner_.cancel_job(id); }
  printing::Done retry_job(const std::string& id) override { return inner_.retry_job(id); }
  printing::Done print_document(const std::string& path, const std::string& q, std::uint16_t copies,
                                bool two_sided) override {
    return inner_.print_document(path, q, copies, two_sided);
  }
  printing::Result<std::string> print_file(const printing::DocumentFile& d, const std::string& q, std::uint16_t copies,
                                           bool two_sided) override {
    return inner_.print_file(d, q, copies, two_sided);
  }
  printing::ProbeResult probe_printer(const std::string& uri) override { return inner_.probe_printer(uri); }
  printing::Result<printing::ScannedImage> scan_page(const std::string& id, const printing::ScanOptions& o,
                                                     std::stop_token) override {
    printing::Result<printing::ScannedImage> page;
    last = cost_of([&] { page = inner_.scan_page(id, o); });
    last_had_pixels = page && page->pixels;
    return page;
  }
  printing::BatchResult scan_batch(const std::string& id, const printing::ScanOptions& o, std::uint32_t max_pages,
                                   std::stop_token stop, const printing::BatchSinks& sinks) override {
    return inner_.scan_batch(id, o, max_pages, std::move(stop), sinks);
  }

 private:
  printing::PrintingService& inner_;
};

class TimedRecognizer final : public scanning::Recognizer {
 public:
  explicit TimedRecognizer(scanning::Recognizer& inner) : inner_(inner) {}
  Cost last;
  std::expected<ocr::OcrResult, ocr::OcrError> recognize(const ocr::ImageView& image,
                                                         std::string_view language) override {
    std::expected<ocr::OcrResult, ocr::OcrError> result;
    last = cost_of([&] { result = inner_.recognize(image, language); });
    return result;
  }

 private:
  scanning::Recognizer& inner_;
};

void scan_to_shown(int runs) {
  bench::PrivateStack stack;
  if (!stack.ok()) {
    std::printf("the private stack did not start\n");
    return;
  }
  {
    auto service = std::shared_ptr<printing::PrintingService>(
        printing::make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER}));
    auto engine = std::make_shared<scanning::EngineRecognizer>();
    TimedPrinting timed_printing(*service);
    TimedRecognizer timed_recognizer(*engine);
    service->scanners();  // libsane's first start is not part of a scan
    const ScanRequest request = scanning::scan_request("test:0", {1, 0, 0, 0});
    struct Clocks {
      std::vector<double> scan, recognise, show, rest, whole, decode;
    } wall, cpu;
    int handed = 0;
    for (int r = 0; r < runs; ++r) {
      ShownApp shown(bench_collaborators(service, engine));
      msg::ScanFinished done;
      const auto capture = cost_of([&] { done = scanning::capture_page(timed_printing, &timed_recognizer, request); });
      if (!done.result) {
        std::printf("scan failed: %s\n", done.result.error().c_str());
        return;
      }
      // Whether the capture could skip decoding, and what decoding would have cost.
      const auto encoded = done.result->encoded;
      handed += timed_printing.last_had_pixels;
      const auto decode = cost_of([&] { (void)scanning::decode_rgba(*encoded); });
      const auto show = cost_of([&] { shown.finish(std::move(done)); });
      const auto add = [](Clocks& c, double scan, double recognise, double capture, double show, double decode) {
        c.scan.push_back(scan);
        c.recognise.push_back(recognise);
        c.show.push_back(show);
        c.rest.push_back(capture + show - scan - recognise);
        c.whole.push_back(capture + show);
        c.decode.push_back(decode);
      };
      add(wall, timed_printing.last.wall, timed_recognizer.last.wall, capture.wall, show.wall, decode.wall);
      add(cpu, timed_printing.last.cpu, timed_recognizer.last.cpu, capture.cpu, show.cpu, decode.cpu);
    }
    const auto report = [](const char* clock, const Clocks& c) {
      const double s = median(c.scan), o = median(c.recognise), rest = median(c.rest);
      std::printf(
          "  %s: scan %.0f ms, recogniser %.0f ms, the rest %.0f ms (page shown %.0f ms); whole path %.0f ms; "
          "the rest is %.1f %% of scan + recogniser; a decode+RGBA would add %.0f ms\n",
          clock, s, o, rest, median(c.show), median(c.whole), 100.0 * rest / (s + o), median(c.decode));
    };
    std::printf(
        "scan to shown, A4 300 dpi colour, medians of %d (the rest taken within each run); pixels came "
        "with %d of the scans, whose capture does not decode\n",
        runs, handed);
    report("wall", wall);
    report("cpu ", cpu);
  }
}

// ---- Edits ----

void edits(int runs) {
  for (const std::uint32_t dpi : {300u, 600u}) {
    const scanning::Captured original = a4_page(1, dpi);
    const auto& whole = *original.whole;
    std::vector<double> rotate_ms, rotate_cpu, crop_ms, encode_ms, decode_ms;
    for (int r = 0; r < runs; ++r) {
      ScanPage page = original.page;
      auto c0 = cpu_ms();
      auto t0 = Clock::now();
      if (!scanning::rotate_right(page, whole)) std::printf("rotation failed\n");
      rotate_ms.push_back(ms_since(t0));
      rotate_cpu.push_back(cpu_ms() - c0);

      page = original.page;
      t0 = Clock::now();
      if (!scanning::crop(page, {0.05, 0.05, 0.95, 0.95}, whole)) std::printf("crop failed\n");
      crop_ms.push_back(ms_since(t0));

      const scanning::RgbaImage image{original.page.height, original.page.width, whole};
      t0 = Clock::now();
      (void)scanning::encode_png(image);
      encode_ms.push_back(ms_since(t0));

      // The first edit of a page not kept whole decodes its file first.
      t0 = Clock::now();
      (void)scanning::page_pixels(original.page);
      decode_ms.push_back(ms_since(t0));
    }
    std::printf("edits, A4 %u dpi colour (%ux%u), median of %d\n", dpi, original.page.width, original.page.height,
                runs);
    std::printf(
        "  rotate right %.0f ms wall (%.0f ms cpu on this thread), apply crop %.0f ms, PNG encode alone %.0f ms;\n"
        "  decoding the page's file first, when it is not kept whole, adds %.0f ms\n",
        median(rotate_ms), median(rotate_cpu), median(crop_ms), median(encode_ms), median(decode_ms));
  }
}

// ---- Straightening ----

void straightening(int runs) {
  namespace pb = pdf_bench;
  for (const pb::PageKind kind : {pb::PageKind::TurnedText, pb::PageKind::NoisyScan}) {
    const auto rgb_page = pb::render_page(kind, 3);
    scanning::RgbaImage image{rgb_page.width, rgb_page.height, {}};
    image.pixels.resize(std::size_t{image.width} * image.height * 4);
    for (std::size_t i = 0, n = std::size_t{image.width} * image.height; i < n; ++i) {
      std::memcpy(image.pixels.data() + i * 4, rgb_page.rgb.data() + i * 3, 3);
      image.pixels[i * 4 + 3] = 255;
    }
    const auto png = scanning::encode_png(image);
    std::vector<double> as_scanned, straightened;
    bool turned = false;
    for (int r = 0; r < runs; ++r) {
      for (const bool on : {false, true}) {
        ScanRequest request;
        request.language_name = "English";
        request.options.resolution_dpi = 300;
        request.straighten = on;
        printing::ScannedImage scanned{*png, printing::RgbaPixels{image.width, image.height, image.pixels}};
        const auto t0 = Clock::now();
        const auto made = scanning::make_page(std::move(scanned), request);
        (on ? straightened : as_scanned).push_back(ms_since(t0));
        if (on && made) turned = *made->page.encoded != *png;
      }
    }
    std::printf(
        "straighten, A4 300 dpi colour, %s, median of %d: a page made in %.0f ms as scanned, %.0f ms "
        "straightened (%s), %.0f ms added\n",
        std::string(pb::kind_name(kind)).c_str(), runs, median(as_scanned), median(straightened),
        turned ? "turned" : "left as it is", median(straightened) - median(as_scanned));
  }
}

// ---- Saving ----

struct SaveFigures {
  double seconds = 0;
  double peak_above_mib = 0;
  double output_mib = 0;
};

// Runs `work` in a forked child; its peak counted from the moment it starts.
SaveFigures in_child(const std::function<double()> work) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  std::fflush(stdout);  // or the child prints what is still buffered again
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::ofstream("/proc/self/clear_refs") << "5";
    SaveFigures f;
    const double base = status_mib("VmRSS:");
    const auto t0 = Clock::now();
    f.output_mib = work();
    f.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    f.peak_above_mib = status_mib("VmHWM:") - base;
    const bool sent = write(fds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  SaveFigures f;
  const bool got = read(fds[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got ? f : SaveFigures{};
}

void saving(int page_count) {
  std::vector<ScanPage> pages;
  std::vector<SharedBytes> wholes;  // for the writer alone, below
  for (int i = 0; i < page_count; ++i) {
    auto captured = a4_page(100 + static_cast<unsigned>(i));
    pages.push_back(std::move(captured.page));
    wholes.push_back(std::move(captured.whole));
  }
  const fs::path out = fs::temp_directory_path() / "pagora-scan-bench.pdf";
  // As the save worker writes it: into the file as it is made.
  const auto save_as = [&](pdf::Output output) {
    const auto figures = in_child([&] {
      if (!scanning::write_document(out, pages, output)) std::printf("write failed\n");
      return static_cast<double>(fs::file_size(out)) / (1 << 20);
    });
    fs::remove(out);
    return figures;
  };
  const auto save = save_as(pdf::Output::Lossless);
  const auto compact = save_as(pdf::Output::Compact);
  // The writer alone, handed pages already in RGB, as its own benchmark does.
  std::vector<pdf::PdfPage> rgb;
  for (std::size_t k = 0; k < pages.size(); ++k) {
    const auto& p = pages[k];
    pdf::PdfPage q{std::vector<std::uint8_t>(std::size_t{p.width} * p.height * 3), p.width, p.height, *p.text};
    for (std::size_t i = 0, n = std::size_t{p.width} * p.height; i < n; ++i)
      std::memcpy(q.rgb.data() + i * 3, wholes[k]->data() + i * 4, 3);
    rgb.push_back(std::move(q));
  }
  wholes.clear();
  const auto writer = in_child([&] { return static_cast<double>(pdf::write_searchable_pdf(rgb).size()) / (1 << 20); });
  const double one_page_rgb = static_cast<double>(rgb[0].rgb.size()) / (1 << 20);
  std::printf("saving %d A4 300 dpi colour pages (one page's RGB is %.1f MiB)\n", page_count, one_page_rgb);
  std::printf("  save worker  %.2f s, peak %.0f MiB above the pages held, PDF %.0f MiB (Lossless)\n", save.seconds,
              save.peak_above_mib, save.output_mib);
  std::printf("  save worker  %.2f s, peak %.0f MiB above the pages held, PDF %.1f MiB (Compact)\n", compact.seconds,
              compact.peak_above_mib, compact.output_mib);
  std::printf("  writer alone %.2f s (pages given in RGB), peak %.0f MiB above them; save/writer %.2f\n",
              writer.seconds, writer.peak_above_mib, save.seconds / writer.seconds);
}

// ---- Holding ----

void holding(int page_count) {
  const auto held = in_child([&] {
    ShownApp shown(
        bench_collaborators(std::shared_ptr<os_actions::printing::PrintingService>(
                                os_actions::printing::make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER})),
                            std::make_shared<scanning::EngineRecognizer>()));
    const double before = status_mib("VmRSS:");
    for (int i = 0; i < page_count; ++i) {
      shown.finish(msg::ScanFinished{a4_page(200 + static_cast<unsigned>(i)).page});
    }
    const double after = status_mib("VmRSS:");
    std::printf(
        "holding %d A4 300 dpi colour pages, shown: resident %.0f MiB, %.0f MiB more than with none, "
        "%.1f MiB a page (their RGBA alone would be %.0f MiB)\n",
        page_count, after, after - before, (after - before) / page_count, page_count * 2480.0 * 3508 * 4 / (1 << 20));
    std::fflush(stdout);
    return 0.0;
  });
  (void)held;
}

// ---- A feeder batch ----

// Gives the helper's libsane a copy of the stack's scanner configuration with
// the test scanner slowed: reads of at most 64 KiB, each after `delay_us`.
bool slow_test_scanner(int delay_us) {
  const char* dir = std::getenv("SANE_CONFIG_DIR");
  if (!dir) return false;
  const fs::path slow = fs::path(dir).parent_path() / "sane-slow";
  std::error_code ec;
  fs::create_directories(slow, ec);
  for (const auto& entry : fs::directory_iterator(dir, ec))
    fs::copy_file(entry.path(), slow / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
  std::ofstream(slow / "test.conf", std::ios::app) << "read-limit true\nread-limit-size 65536\nread-delay true\n"
                                                   << "read-delay-duration " << delay_us << "\n";
  setenv("SANE_CONFIG_DIR", slow.c_str(), 1);
  return !ec;
}

// The scanner's own time in a batch: from the call to its return.
class BatchTimedPrinting final : public printing::PrintingService {
 public:
  explicit BatchTimedPrinting(std::shared_ptr<printing::PrintingService> inner) : inner_(std::move(inner)) {}
  std::atomic<double> batch_ms{0}, page_ms{0};
  printing::Result<std::vector<printing::PrinterQueue>> queues() override { return inner_->queues(); }
  printing::Result<std::vector<printing::PrintJob>> jobs() override { return inner_->jobs(); }
  printing::Result<std::vector<printing::Scanner>> scanners() override { return inner_->scanners(); }
  printing::Result<std::vector<printing::FoundPrinter>> discover_driverless() override {
    return inner_->discover_driverless();
  }
  printing::Done add_driverless(const std::string& uri, const std::string& name) override {
    return inner_->add_driverless(uri, name);
  }
  printing::Done set_default(const std::string& q) override { return inner_->set_default(q); }
  printing::Done set_enabled(const std::string& q, bool enabled) override { return inner_->set_enabled(q, enabled); }
  printing::Done cancel_job(const std::string& id) override { return inner_->cancel_job(id); }
  printing::Done retry_job(const std::string& id) override { return inner_->retry_job(id); }
  printing::Done print_document(const std::string& path, const std::string& q, std::uint16_t copies,
                                bool two_sided) override {
    return inner_->print_document(path, q, copies, two_sided);
  }
  printing::Result<std::string> print_file(const printing::DocumentFile& d, const std::string& q, std::uint16_t copies,
                                           bool two_sided) override {
    return inner_->print_file(d, q, copies, two_sided);
  }
  printing::ProbeResult probe_printer(const std::string& uri) override { return inner_->probe_printer(uri); }
  printing::Result<printing::ScannedImage> scan_page(const std::string& id, const printing::ScanOptions& o,
                                                     std::stop_token stop) override {
    const auto t0 = Clock::now();
    auto page = inner_->scan_page(id, o, std::move(stop));
    page_ms = ms_since(t0);
    return page;
  }
  printing::BatchResult scan_batch(const std::string& id, const printing::ScanOptions& o, std::uint32_t max_pages,
                                   std::stop_token stop, const printing::BatchSinks& sinks) override {
    const auto t0 = Clock::now();
    auto result = inner_->scan_batch(id, o, max_pages, std::move(stop), sinks);
    batch_ms = ms_since(t0);
    return result;
  }

 private:
  std::shared_ptr<printing::PrintingService> inner_;
};

// Every recognition's wall time.
class AllTimedRecognizer final : public scanning::Recognizer {
 public:
  explicit AllTimedRecognizer(std::shared_ptr<scanning::Recognizer> inner) : inner_(std::move(inner)) {}
  std::expected<ocr::OcrResult, ocr::OcrError> recognize(const ocr::ImageView& image,
                                                         std::string_view language) override {
    const auto t0 = Clock::now();
    auto result = inner_->recognize(image, language);
    std::lock_guard lock(m_);
    times_.push_back(ms_since(t0));
    return result;
  }
  std::vector<double> take() {
    std::lock_guard lock(m_);
    return std::exchange(times_, {});
  }

 private:
  std::shared_ptr<scanning::Recognizer> inner_;
  std::mutex m_;
  std::vector<double> times_;
};

// The live root run as the window runs it: each handled event followed by a
// render; how long each such stretch took is kept.
struct LoopedApp {
  QWidget window;
  std::unique_ptr<surface::Pagora> app;
  std::unique_ptr<vimo_ui::qt::Renderer> renderer;
  vimo_ui::UpdateContext cx;
  std::vector<double> busy_ms;

  explicit LoopedApp(surface::Collaborators c) {
    window.resize(1280, 800);
    window.show();
    app = surface::Pagora::live(std::move(c));
    renderer = std::make_unique<vimo_ui::qt::Renderer>(&window);
  }
  template <class Done>
  bool until(Done done, double limit_ms = 300'000) {
    const auto t0 = Clock::now();
    while (!done()) {
      if (ms_since(t0) > limit_ms) return false;
      const auto s = Clock::now();
      if (app->update(cx)) {
        renderer->render(*app);
        // An automation call answered now would also describe the screen.
        (void)vimo_ui::describe_json(*app->view);
        QCoreApplication::processEvents();
        busy_ms.push_back(ms_since(s));
      } else {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return true;
  }
  void send(Event e) {
    app->sender.send(std::move(e));
    until([] { return true; });
    while (app->update(cx)) renderer->render(*app);
  }
  bool all_read() const {
    return std::ranges::none_of(app->scan.pages, &ScanPage::recognizing) && !app->scan.scanning();
  }
};

double percentile(std::vector<double> v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(share * static_cast<double>(v.size())))];
}

void batch(int runs) {
  bench::PrivateStack stack;
  if (!stack.ok() || !slow_test_scanner(2500)) {
    std::printf("the private stack did not start\n");
    return;
  }
  auto service = std::make_shared<BatchTimedPrinting>(std::shared_ptr<printing::PrintingService>(
      printing::make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER})));
  auto recognizer = std::make_shared<AllTimedRecognizer>(std::make_shared<scanning::EngineRecognizer>());
  std::vector<double> one_press, bound, ten_presses, scanner, recognition, busy;
  for (int r = 0; r < runs; ++r) {
    for (const bool feeder : {true, false}) {
      LoopedApp looped(bench_collaborators(service, recognizer));
      auto& app = *looped.app;
      if (!looped.until([&] { return app.snapshot.has_value(); })) return;
      looped.send(msg::ShowScan{});
      looped.send(msg::SelectScanner{"test:0"});
      app.scan.settings[scanning::Setting::Resolution]->set(1);  // 300 dpi
      app.scan.settings[scanning::Setting::Colour]->set(0);
      app.scan.settings[scanning::Setting::Source]->set(feeder ? 1 : 0);
      looped.send(ev::SettingChanged{});
      recognizer->take();
      looped.busy_ms.clear();
      const auto t0 = Clock::now();
      if (feeder) {
        looped.send(ev::ScanAllPages{});
        if (!looped.until([&] { return looped.all_read(); }) || app.scan.pages.size() != 10) {
          std::printf("the batch did not bring ten pages (%zu)\n", app.scan.pages.size());
          return;
        }
        const double whole = ms_since(t0);
        const auto times = recognizer->take();
        one_press.push_back(whole);
        scanner.push_back(service->batch_ms);
        recognition.push_back(median(times));
        bound.push_back(1.15 * (service->batch_ms + median(times)));
        busy.insert(busy.end(), looped.busy_ms.begin(), looped.busy_ms.end());
      } else {
        for (int page = 0; page < 10; ++page) {
          if (page > 0) looped.send(msg::ScanAnotherPage{});
          looped.send(msg::StartScan{});
          if (!looped.until([&] { return looped.all_read(); })) return;
        }
        ten_presses.push_back(ms_since(t0));
      }
    }
  }
  std::printf(
      "batch, 10 A4 300 dpi colour sheets, the scanner slowed to ~1 s a page, medians of %d:\n"
      "  one press to the last text shown %.0f ms; the scanner's time %.0f ms + one recognition %.0f ms, "
      "x 1.15 = %.0f ms (ratio %.2f of scanner + one recognition)\n"
      "  Scan page pressed ten times, each waiting for its text: %.0f ms; the batch takes %.2f of it\n"
      "  the loop busy at a stretch during batches: median %.1f ms, p99 %.1f ms, max %.1f ms (%zu stretches)\n",
      runs, median(one_press), median(scanner), median(recognition), median(bound),
      median(one_press) / (median(scanner) + median(recognition)), median(ten_presses),
      median(one_press) / median(ten_presses), percentile(busy, 0.5), percentile(busy, 0.99), percentile(busy, 1.0),
      busy.size());
}
}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  int pages = 20;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--runs") runs = std::atoi(argv[i + 1]);
    if (arg == "--pages") pages = std::atoi(argv[i + 1]);
    if (arg == "--only") only = argv[i + 1];
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  vimo_ui::qt::apply_look(app);
  std::printf("load average: %s", bench::run("cat /proc/loadavg").c_str());
  if (only.empty() || only == "edits") edits(runs);
  if (only.empty() || only == "scan") scan_to_shown(runs);
  if (only.empty() || only == "save") saving(pages);
  if (only.empty() || only == "hold") holding(pages);
  if (only.empty() || only == "batch") batch(runs);
  if (only.empty() || only == "straighten") straightening(runs);
  std::printf("load average: %s", bench::run("cat /proc/loadavg").c_str());
  return 0;
}
