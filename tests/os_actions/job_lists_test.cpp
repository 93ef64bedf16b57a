// The job list as the screens show it, against the private print service with
// an ordinary amount of history: what is waiting comes before old history,
// the history starts with the newest job, and page counts are the real ones.
// Cases run in order and build on each other's jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "os_actions/system_service.h"
#include "sandbox_fixture.h"
#include "screens/screens.h"
#include "vimo_ui/testing.h"

namespace os_actions::printing {
namespace {

using namespace std::chrono_literals;
using os_actions::testing::Sandbox;
using pagora::ServiceSnapshot;
using vimo_ui::testing::has_text;
using Clock = std::chrono::steady_clock;

constexpr const char* kQueue = "Pagora_Virtual_Printer";

PrintingService& service() {
  static auto s = make_system_service({.scanner_helper = PAGORA_SCANNER_HELPER});
  return *s;
}

ServiceSnapshot snapshot() { return ServiceSnapshot{service().queues(), service().jobs(), service().scanners()}; }

struct Outbox {
  pagora::screens::MessageSender sender;
  vimo_ui::Receiver<pagora::Event> receiver;
  Outbox() {
    auto [tx, rx] = vimo_ui::channel<pagora::Event>();
    sender = std::move(tx);
    receiver = std::move(rx);
  }
};

std::vector<PrintJob> jobs() {
  auto js = service().jobs();
  EXPECT_TRUE(js) << js.error();
  return js ? *js : std::vector<PrintJob>{};
}

// Waits until `done` holds for the job list.
template <class Pred>
std::vector<PrintJob> jobs_when(Pred done, const char* what) {
  const auto end = Clock::now() + 20s;
  auto js = jobs();
  while (!done(js) && Clock::now() < end) {
    std::this_thread::sleep_for(50ms);
    js = jobs();
  }
  EXPECT_TRUE(done(js)) << what;
  return js;
}

int count_in(const std::vector<PrintJob>& js, JobState state) {
  return static_cast<int>(std::count_if(js.begin(), js.end(), [&](const PrintJob& j) { return j.state == state; }));
}

// `n` finished jobs named finished-<first>...: sent held and cancelled, which
// keeps them in the history without printing (held rather than sent to a
// paused queue: a queue just added can resume on its own moments later).
// Each batch finishes in a second of its own: the service orders jobs
// finished in the same second by its own rule.
void add_finished_jobs(int first, int n) {
  static std::time_t last_batch = 0;
  const auto& box = Sandbox::get();
  const std::string pdf = box.write_pdf("one page.pdf", 1);
  const std::string ids = box.dir + "/new-job-ids";
  std::filesystem::remove(ids);
  const int before = count_in(jobs(), JobState::Canceled);
  for (int i = first; i < first + n; ++i) {
    const std::string title = "finished-" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    // lp answers "request id is QUEUE-N (1 file(s))".
    ASSERT_EQ(box.shell("lp -h " + box.socket + " -d " + kQueue + " -H hold -t " + title + " '" + pdf +
                        "' | cut -d' ' -f4 >>'" + ids + "'"),
              0);
  }
  while (std::time(nullptr) <= last_batch) std::this_thread::sleep_for(50ms);
  ASSERT_EQ(box.shell("xargs cancel -h " + box.socket + " <'" + ids + "'"), 0);
  last_batch = std::time(nullptr);
  jobs_when([&](const auto& js) { return count_in(js, JobState::Canceled) == std::min(50, before + n); },
            "every job cancelled");
}

std::vector<std::string> titles_starting(const vimo_ui::Widget& screen, std::string_view prefix) {
  std::vector<std::string> out;
  for (const auto& t : vimo_ui::testing::texts(screen))
    if (t.starts_with(prefix)) out.push_back(t);
  return out;
}

TEST(JobLists, AHeldDocumentAfterThirtyFinishedIsFirstAndOnTheQueueScreen) {
  const auto& box = Sandbox::get();
  add_finished_jobs(1, 10);
  add_finished_jobs(11, 20);
  ASSERT_EQ(box.shell("lp -h " + box.socket + " -d " + kQueue + " -H hold -t 'Held letter' '" +
                      box.write_pdf("held.pdf", 1) + "' >/dev/null"),
            0);
  const auto js = jobs_when([](const auto& js) { return count_in(js, JobState::Held) == 1; }, "the job held");
  ASSERT_EQ(js.size(), 31u);
  EXPECT_EQ(js[0].state, JobState::Held);
  EXPECT_EQ(js[0].document_name, "Held letter");
  // Then the history, newest first.
  EXPECT_EQ(js[1].document_name, "finished-30");
  EXPECT_EQ(js.back().document_name, "finished-01");

  Outbox out;
  const auto screen = pagora::screens::queue_screen(snapshot(), std::nullopt, std::nullopt, out.sender);
  EXPECT_TRUE(has_text(*screen, "Held letter"));
  // Its card offers "Cancel": the one job of the list that can still be cancelled.
  EXPECT_EQ(vimo_ui::testing::buttons_with_id(*screen, "pagora.job.cancel").size(), 1u);
}

TEST(JobLists, WithSixtyFinishedTheHistoryStartsWithTheNewestFifty) {
  add_finished_jobs(31, 30);
  const auto js = jobs();
  // All active jobs and only the 50 most recent finished ones are asked for.
  EXPECT_EQ(js.size(), 51u);
  Outbox out;
  const auto screen = pagora::screens::history_screen(snapshot(), out.sender);
  const auto entries = titles_starting(*screen, "finished-");
  ASSERT_EQ(entries.size(), 50u);  // the ten oldest are left out
  EXPECT_EQ(entries.front(), "finished-60");
  EXPECT_EQ(entries.back(), "finished-11");
}

TEST(JobLists, APrintingDocumentIsCurrentWhileOlderHeldOnesWaitAndItsPagesAreCounted) {
  const auto& box = Sandbox::get();
  const std::string busy = box.dir + "/printer-busy";
  std::ofstream(busy).put('\n');
  const std::string id_before_print = jobs().empty() ? "" : jobs().front().id;
  ASSERT_TRUE(service().print_document(box.write_pdf("Three pages.pdf", 3), kQueue, 1, false));
  auto js = jobs_when([](const auto& js) { return count_in(js, JobState::Processing) == 1; }, "printing");
  ASSERT_FALSE(js.empty());
  const PrintJob printing = js[0];
  EXPECT_EQ(printing.state, JobState::Processing);
  EXPECT_EQ(printing.document_name, "Three pages.pdf");
  EXPECT_EQ(js[1].document_name, "Held letter");  // older, but held: waits behind it
  // This print service counts the pages its filters have sent, not what the
  // printer has printed, and reports no length while printing: the job must
  // not read as done, and a length, when one is reported, is the real one.
  EXPECT_NE(PrintJob::progress_percent(printing), std::optional<std::uint32_t>(100));
  if (printing.pages_total) {
    EXPECT_EQ(*printing.pages_total, 3u);
  }

  Outbox out;
  const auto dashboard = pagora::screens::dashboard_screen(snapshot(), std::nullopt, out.sender);
  EXPECT_TRUE(has_text(*dashboard, "Printing now"));
  EXPECT_TRUE(has_text(*dashboard, "Three pages.pdf"));
  EXPECT_FALSE(has_text(*dashboard, "Waiting to print"));
  EXPECT_TRUE(has_text(*dashboard, "2 documents are active"));

  std::filesystem::remove(busy);
  js = jobs_when(
      [&](const auto& js) {
        return std::any_of(js.begin(), js.end(),
                           [&](const PrintJob& j) { return j.id == printing.id && j.state == JobState::Completed; });
      },
      "printed");
  const auto done = std::find_if(js.begin(), js.end(), [&](const PrintJob& j) { return j.id == printing.id; });
  ASSERT_NE(done, js.end());
  EXPECT_EQ(done->pages_total, 3u);
  EXPECT_EQ(done->pages_done, 3u);
  // The newest finished job comes right after the held one.
  EXPECT_EQ(js[1].id, printing.id);
  const auto history = pagora::screens::history_screen(snapshot(), out.sender);
  EXPECT_TRUE(has_text(*history, "3 pages, sent to Pagora Virtual Printer, today"));
}

}  // namespace
}  // namespace os_actions::printing
