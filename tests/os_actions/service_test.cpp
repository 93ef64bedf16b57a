// The system service against a private cupsd, a virtual IPP Everywhere printer
// and SANE's test scanner. Cases run in order: the outages come last.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "image_codec/decode.h"
#include "os_actions/system_service.h"
#include "sandbox_fixture.h"

namespace os_actions::printing {
namespace {

using namespace std::chrono_literals;
using os_actions::testing::Sandbox;
using Clock = std::chrono::steady_clock;

// Later cases also build job ids from this name, as "Pagora_Virtual_Printer-999999".
constexpr const char* kQueue = "Pagora_Virtual_Printer";

// The outage cases measure against these bounds: a silent printer must answer within one printer
// timeout plus slack (4 s), and a stopped cupsd within the service timeout plus libcups' waits
// (4.5 s).
SystemServiceOptions test_options() {
  SystemServiceOptions o;
  o.service_timeout = 2000ms;
  o.printer_timeout = 1000ms;
  o.scan_stall_timeout = 10000ms;
  o.discovery_time = 500ms;
  o.scanner_helper = PAGORA_SCANNER_HELPER;
  return o;
}

PrintingService& service() {
  // A function-local static, made on first use and kept for the whole binary. State such as the
  // supply levels learned after a job carries from case to case, so the cases depend on their
  // order.
  static auto s = make_system_service(test_options());
  return *s;
}

// Asks the service afresh on each call. A failed list and a missing name both give nullopt, so
// callers cannot tell them apart.
std::optional<PrinterQueue> queue_named(const std::string& name) {
  auto qs = service().queues();
  if (!qs) return std::nullopt;
  for (auto& q : *qs)
    if (q.name == name) return q;
  return std::nullopt;
}

// Two blank pages: enough for the print filters.
std::string write_pdf(const std::string& name) { return Sandbox::get().write_pdf(name, 2); }

std::vector<std::string> job_ids() {
  std::vector<std::string> ids;
  // A failed job list gives an empty vector, which print_and_find below then treats as "no jobs
  // before".
  if (auto js = service().jobs())
    for (const auto& j : *js) ids.push_back(j.id);
  return ids;
}

// Prints and answers the new job's id.
std::string print_and_find(const std::string& path, const std::string& queue, std::uint16_t copies, bool two_sided) {
  // The new job is the first id absent from this snapshot. When none appears, a failure is
  // recorded and an empty id is returned.
  const auto before = job_ids();
  auto done = service().print_document(path, queue, copies, two_sided);
  EXPECT_TRUE(done) << done.error();
  for (const auto& id : job_ids())
    if (std::find(before.begin(), before.end(), id) == before.end()) return id;
  ADD_FAILURE() << "no new job for " << path;
  return {};
}

std::optional<PrintJob> wait_for_job(const std::string& id, JobState state, std::chrono::milliseconds limit = 15s) {
  const auto end = Clock::now() + limit;
  std::optional<PrintJob> last;
  // The do-while looks at least once, even with a zero limit. The last job seen is returned even
  // after a timeout, so callers should check its state, not just its presence.
  do {
    if (auto js = service().jobs())
      for (const auto& j : *js)
        if (j.id == id) last = j;
    if (last && last->state == state) return last;
    std::this_thread::sleep_for(100ms);
  } while (Clock::now() < end);
  ADD_FAILURE() << "job " << id << " did not reach state " << int(state) << "; last state "
                << (last ? int(last->state) : -1);
  return last;
}

// Running and not a zombie (the stack's processes are not our children, so
// their reaping can lag).
bool running(int pid) {
  // /proc/<pid>/stat puts the command name in parentheses, and it may hold spaces or ')'. The
  // state letter therefore sits two characters after the last ')': "123 (cupsd) S ..." gives 'S'.
  // A missing file means the process is gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The printer's jobs.log grows by one line for each job printed, so line counts before and after
// show how many jobs arrived.
int lines_in(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(Service, ThreeListsLoad) {
  auto qs = service().queues();
  ASSERT_TRUE(qs) << qs.error();
  auto q = queue_named(kQueue);
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->responded);
  EXPECT_TRUE(q->accepting);
  EXPECT_EQ(q->state, PrinterState::Idle);
  // Before any job the levels come from the printer itself.
  ASSERT_TRUE(q->supplies);
  ASSERT_FALSE(q->supplies->empty());
  // At least one supply must carry a level, not just a name and colour.
  EXPECT_TRUE(
      std::any_of(q->supplies->begin(), q->supplies->end(), [](const Supply& s) { return s.level.has_value(); }));

  auto js = service().jobs();
  ASSERT_TRUE(js) << js.error();

  auto ss = service().scanners();
  ASSERT_TRUE(ss) << ss.error();
  ASSERT_FALSE(ss->empty());
  EXPECT_EQ(ss->front().id, "test:0");
  EXPECT_EQ(ss->front().name, "Noname frontend-tester");
}

TEST(Service, PrintReachesThePrinterWithCopiesAndSides) {
  const auto& box = Sandbox::get();
  // Quotes, an umlaut and an apostrophe must come back unchanged as the job's document name.
  const std::string name = "Bericht \"März\" - Entwurf 'v2'.pdf";
  const auto before = lines_in(box.read_file("printed/jobs.log"));
  const std::string id = print_and_find(write_pdf(name), kQueue, 2, true);
  auto job = wait_for_job(id, JobState::Completed);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->document_name, name);
  EXPECT_EQ(job->queue_name, kQueue);
  // The job list is expected to show a job finished on the current day as "today".
  EXPECT_EQ(job->time, "today");
  EXPECT_FALSE(job->owner.empty());
  EXPECT_GT(job->size_bytes, 0u);
  EXPECT_EQ(PrintJob::progress_percent(*job), 100u);
  const std::string log = box.read_file("printed/jobs.log");
  ASSERT_EQ(lines_in(log), before + 1) << log;
  // Two copies and two_sided = true must reach the printer as these attributes.
  EXPECT_NE(log.find("copies=2 sides=two-sided-long-edge"), std::string::npos) << log;

  // After a job the service has its own marker levels from the printer.
  auto q = queue_named(kQueue);
  ASSERT_TRUE(q && q->supplies);
  // These four levels with their colours are the virtual printer's markers as the service reports
  // them after a job.
  const std::vector<Supply> expected = {
      {"Black", "#000000", 80}, {"Cyan", "#00ffff", 64}, {"Magenta", "#ff00ff", 15}, {"Yellow", "#ffff00", 42}};
  EXPECT_EQ(*q->supplies, expected);
}

TEST(Service, PrintRefusesBadRequests) {
  const std::string pdf = write_pdf("ok.pdf");
  // Copy counts of 0 and 100 are refused. A missing file, a directory, an unknown queue and a name
  // with a path part are refused too.
  EXPECT_FALSE(service().print_document(pdf, kQueue, 0, false));
  EXPECT_FALSE(service().print_document(pdf, kQueue, 100, false));
  EXPECT_FALSE(service().print_document(Sandbox::get().dir + "/missing.pdf", kQueue, 1, false));
  EXPECT_FALSE(service().print_document(Sandbox::get().dir, kQueue, 1, false));
  EXPECT_FALSE(service().print_document(pdf, "No_Such_Queue", 1, false));
  EXPECT_FALSE(service().print_document(pdf, "../admin", 1, false));
}

TEST(Service, PauseAndResume) {
  // Disabling must show as Paused with a "paused" reason; enabling must clear both.
  ASSERT_TRUE(service().set_enabled(kQueue, false));
  auto q = queue_named(kQueue);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->state, PrinterState::Paused);
  EXPECT_NE(std::find(q->state_reasons.begin(), q->state_reasons.end(), "paused"), q->state_reasons.end());

  ASSERT_TRUE(service().set_enabled(kQueue, true));
  q = queue_named(kQueue);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->state, PrinterState::Idle);
  EXPECT_EQ(std::find(q->state_reasons.begin(), q->state_reasons.end(), "paused"), q->state_reasons.end());
  EXPECT_FALSE(service().set_enabled("No_Such_Queue", false));
}

TEST(Service, RejectedQueueIsNotAcceptingUntilResumed) {
  const auto& box = Sandbox::get();
  // cupsreject, run against the sandbox's cupsd, stops the queue accepting jobs without pausing
  // it. The test expects set_enabled(true) to restore accepting as well.
  ASSERT_EQ(box.shell("cupsreject -h " + box.socket + " " + kQueue), 0);
  auto q = queue_named(kQueue);
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->accepting);
  EXPECT_FALSE(service().print_document(write_pdf("refused.pdf"), kQueue, 1, false));
  ASSERT_TRUE(service().set_enabled(kQueue, true));
  q = queue_named(kQueue);
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->accepting);
}

TEST(Service, CancelAWaitingJob) {
  // With the queue paused the job stays Pending, so it can be cancelled before it prints.
  ASSERT_TRUE(service().set_enabled(kQueue, false));  // keeps the job waiting
  const std::string id = print_and_find(write_pdf("to cancel.pdf"), kQueue, 1, false);
  auto waiting = wait_for_job(id, JobState::Pending, 5s);
  ASSERT_TRUE(service().cancel_job(id));
  auto job = wait_for_job(id, JobState::Canceled, 5s);
  // Re-enabled before the job is asserted, so a failure here does not leave the queue paused for
  // later cases.
  ASSERT_TRUE(service().set_enabled(kQueue, true));
  ASSERT_TRUE(job);
  EXPECT_EQ(job->state, JobState::Canceled);
  // Both a well-formed id with no job behind it and a malformed id must fail.
  EXPECT_FALSE(service().cancel_job("Pagora_Virtual_Printer-999999"));
  EXPECT_FALSE(service().cancel_job("not a job"));
}

TEST(Service, RestartACompletedJob) {
  const auto& box = Sandbox::get();
  const std::string id = print_and_find(write_pdf("again.pdf"), kQueue, 1, false);
  ASSERT_TRUE(wait_for_job(id, JobState::Completed));
  const auto before = lines_in(box.read_file("printed/jobs.log"));
  // Success is judged by a new line in the printer's log, polled for up to 15 s, and then by the
  // job completing again.
  auto done = service().retry_job(id);
  ASSERT_TRUE(done) << done.error();
  const auto end = Clock::now() + 15s;
  while (lines_in(box.read_file("printed/jobs.log")) == before && Clock::now() < end)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(lines_in(box.read_file("printed/jobs.log")), before + 1);
  EXPECT_TRUE(wait_for_job(id, JobState::Completed));
}

TEST(Service, UserDefaultStaysInTheUsersFolder) {
  const auto& box = Sandbox::get();
  // A second queue whose name has a hyphen and non-ASCII letters.
  const std::string other = "Büro-Drucker";
  // lpadmin adds a second, enabled (-E) driverless queue ("-m everywhere") on the same printer
  // URI.
  ASSERT_EQ(box.shell("lpadmin -h " + box.socket + " -p " + other + " -v " + box.printer_uri + " -m everywhere -E"), 0);

  // After each set_default, exactly one queue is marked default. kQueue comes last, so it stays
  // the default for the lpoptions check and for later cases.
  for (const std::string& name : {other, std::string(kQueue)}) {
    auto done = service().set_default(name);
    ASSERT_TRUE(done) << done.error();
    auto qs = service().queues();
    ASSERT_TRUE(qs);
    for (const auto& q : *qs) EXPECT_EQ(q.is_default, q.name == name) << q.name;
  }
  // The per-user default lands in the sandbox home's lpoptions, while the server's printers.conf
  // and its lpoptions stay untouched.
  EXPECT_NE(box.read_file("home/.cups/lpoptions").find(std::string("Default ") + kQueue), std::string::npos);
  // Neither the server's default nor its options file changed.
  EXPECT_EQ(box.read_file("etc/printers.conf").find("<DefaultPrinter"), std::string::npos);
  EXPECT_EQ(box.read_file("etc/lpoptions"), "");
  EXPECT_FALSE(service().set_default("No_Such_Queue"));
  // A name with a space is refused.
  EXPECT_FALSE(service().set_default("two words"));

  // The non-ASCII name survives printing and the job list unchanged.
  const std::string id = print_and_find(write_pdf("für Büro.pdf"), other, 1, false);
  auto job = wait_for_job(id, JobState::Completed);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->queue_name, other);
  EXPECT_EQ(job->document_name, "für Büro.pdf");
}

TEST(Service, DiscoveryThroughAnInjectedSource) {
  const auto& box = Sandbox::get();
  auto options = test_options();
  // Three printers are offered. The first already backs a queue, and of the two sharing a name,
  // only the ipps entry with its location is expected back.
  options.discovery_source = [&box]() -> Result<std::vector<FoundPrinter>> {
    return std::vector<FoundPrinter>{
        {box.printer_uri, "Pagora Virtual Printer", "Sandbox"},  // already a queue
        {"ipp://127.0.0.1:9/ipp/print", "Café \"Annex\" Printer", std::nullopt},
        {"ipps://127.0.0.1:9/ipp/print", "Café \"Annex\" Printer", "Hall"},
    };
  };
  auto svc = make_system_service(options);
  auto found = svc->discover_driverless();
  ASSERT_TRUE(found) << found.error();
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ((*found)[0], (FoundPrinter{"ipps://127.0.0.1:9/ipp/print", "Café \"Annex\" Printer", "Hall"}));

  auto failing = test_options();
  // The source's error must make discovery fail, not give an empty list.
  failing.discovery_source = []() -> Result<std::vector<FoundPrinter>> { return std::unexpected("no network"); };
  EXPECT_FALSE(make_system_service(failing)->discover_driverless());
}

TEST(Service, AddDriverlessPrinterUnderASafeName) {
  const auto& box = Sandbox::get();
  // The test expects the name "B_ro_Farbe_Laser": the two-byte ü, and the space with the quote
  // after it, each become one underscore, and the trailing quote is dropped.
  auto done = service().add_driverless(box.printer_uri, "Büro \"Farbe\" Laser");
  ASSERT_TRUE(done) << done.error();
  auto q = queue_named("B_ro_Farbe_Laser");
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->accepting);
  EXPECT_EQ(q->state, PrinterState::Idle);
  // The same name again never replaces the first queue.
  ASSERT_TRUE(service().add_driverless(box.printer_uri, "Büro \"Farbe\" Laser"));
  EXPECT_TRUE(queue_named("B_ro_Farbe_Laser_2"));
  // The new queue prints.
  const std::string id = print_and_find(write_pdf("added.pdf"), "B_ro_Farbe_Laser", 1, false);
  EXPECT_TRUE(wait_for_job(id, JobState::Completed));
  // A file URI and text that is no URI are both refused.
  EXPECT_FALSE(service().add_driverless("file:///etc/passwd", "Sneaky"));
  EXPECT_FALSE(service().add_driverless("not a uri", "Nothing"));
}

TEST(Scan, EveryResolutionAndColourMode) {
  // A 600 dpi colour page is larger than the image reader's default limit.
  QImageReader::setAllocationLimit(1024);
  // Modes as numbers: 0 colour, 1 grey, 2 one-bit.
  for (std::uint16_t dpi : {150, 300, 600}) {
    for (std::uint8_t mode : {0, 1, 2}) {
      auto page = service().scan_page("test:0",
                                      ScanOptions{.resolution_dpi = dpi, .colour_mode = static_cast<ColourMode>(mode)});
      ASSERT_TRUE(page) << page.error();
      const ImageBytes& png = page->encoded;
      QImage img;
      ASSERT_TRUE(img.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) << dpi << "/" << int(mode);
      // The sandbox's test scanner scans 210 x 297 mm.
      EXPECT_NEAR(img.width(), 210.0 / 25.4 * dpi, 1.0) << dpi << "/" << int(mode);
      EXPECT_NEAR(img.height(), 297.0 / 25.4 * dpi, 1.0) << dpi << "/" << int(mode);
      switch (mode) {
        case 0: EXPECT_FALSE(img.allGray()) << dpi; break;
        case 1:
          EXPECT_TRUE(img.isGrayscale()) << dpi;
          EXPECT_EQ(img.depth(), 8) << dpi;
          break;
        case 2: EXPECT_EQ(img.depth(), 1) << dpi; break;
      }
      // The pixels handed with the file are what the program's codec makes of it.
      ASSERT_TRUE(page->pixels) << dpi << "/" << int(mode);
      const auto decoded = image_codec::decode(png, {.channels = image_codec::Channels::Rgba8});
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ(page->pixels->width, decoded->width) << dpi << "/" << int(mode);
      EXPECT_EQ(page->pixels->height, decoded->height) << dpi << "/" << int(mode);
      ASSERT_EQ(page->pixels->rgba.size(), decoded->pixels.size()) << dpi << "/" << int(mode);
      // std::mismatch finds the first differing byte. Its offset equals the size only when every
      // byte matches.
      const auto differ = std::mismatch(page->pixels->rgba.begin(), page->pixels->rgba.end(), decoded->pixels.begin());
      EXPECT_EQ(differ.first - page->pixels->rgba.begin(), std::ssize(decoded->pixels))
          << "first differing byte, " << dpi << "/" << int(mode);
    }
  }
}

TEST(Scan, SourcesAndFailures) {
  // The test scanner offers no two-sided source, so TwoSided falls back to the feeder and still
  // succeeds.
  for (PaperSource source : {PaperSource::Feeder, PaperSource::TwoSided}) {  // no two-sided source: the feeder
    auto page = service().scan_page(
        "test:0", ScanOptions{.resolution_dpi = 150, .colour_mode = ColourMode::Grayscale, .source = source});
    EXPECT_TRUE(page) << int(source) << ": " << (page ? "" : page.error());
  }
  // An unknown device must fail with some text, and an empty id must fail too.
  auto missing = service().scan_page("test:99", ScanOptions{});
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
  EXPECT_FALSE(service().scan_page("", ScanOptions{}));
}

// SANE's test scanner simulates a feeder of ten sheets: one batch takes them
// all, each page handed over whole, and ends when the feeder is empty; the
// next batch finds it full again (each batch opens the device anew).
TEST(Scan, AFeederBatchTakesEverySheet) {
  const ScanOptions feeder{.resolution_dpi = 150, .colour_mode = ColourMode::Grayscale, .source = PaperSource::Feeder};
  // A bound of 0 takes all ten sheets; a bound of 3 stops after 3 and still ends as Done.
  for (std::uint32_t max_pages : {0u, 3u}) {
    std::vector<QSize> pages;
    std::uint32_t progress_pages = 0;
    const BatchSinks sinks{[&](ScannedImage page) {
                             QImage img;
                             img.loadFromData(page.encoded.data(), static_cast<int>(page.encoded.size()), "PNG");
                             pages.push_back(img.size());
                           },
                           [&](ScanProgress p) { progress_pages = std::max(progress_pages, p.page); }};
    const BatchResult end = service().scan_batch("test:0", feeder, max_pages, {}, sinks);
    const std::size_t expected = max_pages == 0 ? 10 : max_pages;
    EXPECT_EQ(end.end, BatchEnd::Done) << end.detail;
    EXPECT_EQ(end.pages, expected);
    ASSERT_EQ(pages.size(), expected);
    for (const QSize& size : pages) EXPECT_NEAR(size.width(), 210.0 / 25.4 * 150, 1.0);
    EXPECT_EQ(progress_pages, expected);
  }
}

TEST(Outage, SilentPrinterWithinBoundedTime) {
  const auto& box = Sandbox::get();
  ASSERT_GT(box.printer_pid(), 0);
  // Stopped, the printer's connections are accepted but never answered.
  ASSERT_EQ(::kill(box.printer_pid(), SIGSTOP), 0);
  const auto t0 = Clock::now();
  auto q = queue_named(kQueue);
  const auto took = Clock::now() - t0;
  ::kill(box.printer_pid(), SIGCONT);
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->responded);
  EXPECT_EQ(q->state, PrinterState::Unreachable);
  EXPECT_LT(took, 4s);  // one printer timeout (1 s), whatever the number of queues
}

TEST(Outage, UnreachablePrinterWithinBoundedTime) {
  const auto& box = Sandbox::get();
  ASSERT_GT(box.printer_pid(), 0);
  // SIGKILL removes the printer for the rest of the run, so this case comes after every printing
  // case. The 100 ms sleep lets it die before the timing starts.
  ASSERT_EQ(::kill(box.printer_pid(), SIGKILL), 0);
  std::this_thread::sleep_for(100ms);
  const auto t0 = Clock::now();
  auto q = queue_named(kQueue);
  const auto took = Clock::now() - t0;
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->responded);
  EXPECT_EQ(q->state, PrinterState::Unreachable);
  EXPECT_LT(took, 3s);
}

TEST(Outage, HungServiceFailsWithinBoundedTime) {
  const auto& box = Sandbox::get();
  // cupsd is stopped, not killed. SIGCONT comes before the expectations, so the check at the end
  // can reach it.
  ASSERT_EQ(::kill(box.cupsd_pid(), SIGSTOP), 0);
  // Each call: the 2 s service timeout plus libcups' own short waits.
  const auto timed = [](auto call) {
    const auto t0 = Clock::now();
    const bool ok = call();
    return std::pair{ok, Clock::now() - t0};
  };
  const auto queues = timed([] { return service().queues().has_value(); });
  const auto jobs = timed([] { return service().jobs().has_value(); });
  const auto found = timed([] { return service().discover_driverless().has_value(); });
  const auto pause = timed([] { return service().set_enabled(kQueue, false).has_value(); });
  ::kill(box.cupsd_pid(), SIGCONT);
  // Each of the four calls must have failed, and within 4.5 s.
  for (const auto& [what, outcome] : {std::pair{"queues", queues}, std::pair{"jobs", jobs},
                                      std::pair{"discovery", found}, std::pair{"pause", pause}}) {
    EXPECT_FALSE(outcome.first) << what;
    EXPECT_LT(outcome.second, 4500ms) << what;
  }
  ASSERT_TRUE(service().set_enabled(kQueue, true));  // the service answers again
}

TEST(Outage, StoppedServiceMakesEachListAFailure) {
  const auto& box = Sandbox::get();
  const int pid = box.cupsd_pid();
  // SIGTERM, then polling every 10 ms for up to 2 s until the process is gone.
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  for (int i = 0; i < 200 && running(pid); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(running(pid));
  const auto t0 = Clock::now();
  EXPECT_FALSE(service().queues());
  EXPECT_FALSE(service().jobs());
  EXPECT_FALSE(service().discover_driverless());
  EXPECT_FALSE(service().set_enabled(kQueue, true));
  EXPECT_FALSE(service().cancel_job("Pagora_Virtual_Printer-1"));
  // With no cupsd, connections are refused, so all five calls together take under 2 s.
  EXPECT_LT(Clock::now() - t0, 2s);  // refused at once
  // Scanners do not depend on the print service.
  EXPECT_TRUE(service().scanners());
}

}  // namespace
}  // namespace os_actions::printing
