// Scanners that misbehave the way network backends do, through a backend of
// the tests' own (fake_sane_backend.cpp) loaded by libsane in the scanner
// helper. Whatever the backend does (hang, crash, lie), the calling process
// answers within its bounds and the next call scans again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fake_scanner.h"

#include "os_actions/system_service.h"

namespace os_actions::printing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using namespace testing;

class FakeScanner : public ::testing::Environment {
 public:
  void SetUp() override { set_up_fake_scanner(); }
  void TearDown() override { std::filesystem::remove_all(fake_dir()); }
};

[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new FakeScanner);

PrintingService& service() {
  static auto s = make_system_service(fast_options());
  return *s;
}

std::vector<std::string> shown(const std::vector<Scanner>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.id + " / " + s.name);
  return out;
}

const ScanOptions kGrey{.resolution_dpi = 150, .colour_mode = ColourMode::Grayscale};

// One scan while the backend behaves as `mode`, and how long it took.
std::pair<Result<ScannedImage>, Clock::duration> scan_while(const char* mode) {
  set_mode(mode);
  const auto t0 = Clock::now();
  auto page = service().scan_page("pagora:fake", kGrey);
  const auto took = Clock::now() - t0;
  set_mode("");
  return {std::move(page), took};
}

TEST(ScannerFaults, ADeviceListedAgainOnEveryEnumerationShowsOnce) {
  for (int refresh = 1; refresh <= 3; ++refresh) {
    auto list = service().scanners();
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(shown(*list), std::vector<std::string>{"pagora:fake / Pagora Fake Scanner"}) << "refresh " << refresh;
    // Each refresh really asked the library, which listed the device `refresh` times.
    EXPECT_EQ(calls("get_devices"), refresh);
  }
  auto page = service().scan_page("pagora:fake", kGrey);
  ASSERT_TRUE(page) << page.error();
  QImage img;
  ASSERT_TRUE(img.loadFromData(page->encoded.data(), static_cast<int>(page->encoded.size()), "PNG"));
  EXPECT_EQ(img.size(), QSize(16, 16));
}

// A backend slower than the bound every time: each listing fails its own
// caller, and the next caller gets the list the previous one brought late.
TEST(ScannerFaults, ASlowListingAnswersTheNextCallerWithItsLateList) {
  auto options = fast_options();
  options.scanner_list_timeout = 500ms;
  options.scanner_list_reuse = 60s;
  auto svc = make_system_service(options);
  set_mode("slow-list");
  const auto t0 = Clock::now();
  EXPECT_FALSE(svc->scanners());  // nothing brought late yet
  EXPECT_LT(Clock::now() - t0, 1s);
  std::this_thread::sleep_for(1500ms);  // the listing ends with nobody waiting

  const int listings = calls("get_devices");
  const auto t1 = Clock::now();
  auto list = svc->scanners();
  EXPECT_LT(Clock::now() - t1, 1s);
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(shown(*list), std::vector<std::string>{"pagora:fake / Pagora Fake Scanner"});
  EXPECT_EQ(calls("get_devices"), listings + 1);  // a new listing was started all the same
  std::this_thread::sleep_for(1500ms);            // no listing left running for the next case
  set_mode("");
}

TEST(ScannerFaults, AStalledScanIsCancelledAndLeavesTheScannerFree) {
  const auto [page, took] = scan_while("stall");
  EXPECT_FALSE(page);
  EXPECT_LT(took, 1500ms);  // 200 ms without data, then the cancel stops it
  EXPECT_GE(calls("cancel"), 1);

  auto next = service().scan_page("pagora:fake", kGrey);
  EXPECT_TRUE(next) << next.error();
  EXPECT_TRUE(service().scanners());
}

// The user's Cancel while a page scans: the page under way is cancelled at
// once, long before the stall bound, and the scanner is free again.
TEST(ScannerFaults, AStopAskedForMidScanCancelsThePageAtOnce) {
  auto options = fast_options();
  options.scan_stall_timeout = 10s;
  auto svc = make_system_service(options);
  const int cancels = calls("cancel");
  std::stop_source stop;
  std::thread user([&stop] {
    std::this_thread::sleep_for(150ms);
    stop.request_stop();
  });
  set_mode("stall");
  const auto t0 = Clock::now();
  auto page = svc->scan_page("pagora:fake", kGrey, stop.get_token());
  const auto took = Clock::now() - t0;
  set_mode("");
  user.join();
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "scan: cancelled");
  EXPECT_LT(took, 1s);
  EXPECT_GT(calls("cancel"), cancels);
  auto next = svc->scan_page("pagora:fake", kGrey);
  EXPECT_TRUE(next) << next.error();
}

// How long the next good scan takes to succeed after a fault, retrying.
Clock::duration until_scanning_again() {
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < 10s) {
    if (service().scan_page("pagora:fake", kGrey)) break;
  }
  return Clock::now() - t0;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A backend that hangs, crashes or drops the page mid-scan costs that scan
// only: it fails within its bound, this process goes on, and the next scan
// works within 3 s, from a fresh helper where the old one had to be ended.
TEST(ScannerFaults, AHungCrashedOrVanishedScannerFailsThatScanOnlyAndScanningWorksAgainAtOnce) {
  const struct {
    const char* mode;
    const char* error;  // a part of the failure text
    bool helper_ended;
  } rows[] = {
      {"drop-mid-page", "Error during device I/O", false},
      {"crash-mid-page", "signal 11", true},
      {"stall-wedged", "stopped answering", true},  // reading stops and the cancel never returns
      {"hang-open", "stopped answering", true},     // takes the connection, never answers
  };
  for (const auto& row : rows) {
    const int opens = calls("open");
    const auto [page, took] = scan_while(row.mode);
    ASSERT_FALSE(page) << row.mode;
    EXPECT_NE(page.error().find(row.error), std::string::npos) << row.mode << ": " << page.error();
    EXPECT_LT(took, 1500ms) << row.mode;  // 200 ms without data, 300 ms for the cancel
    const auto again = until_scanning_again();
    EXPECT_LT(again, 3s) << row.mode;
    std::printf("%s: the scan failed after %.2f s, scanning worked again %.3f s later\n", row.mode, seconds(took),
                seconds(again));
    EXPECT_EQ(calls("open"), opens + 2) << row.mode << ": the failed scan and one good one";
  }
  EXPECT_TRUE(service().scanners());
}

// A backend that goes on sending after the user's stop: the helper is ended
// once the grace after the cancel has passed, however much data still flows.
TEST(ScannerFaults, AScanThatIgnoresTheCancelEndsWithinTheGrace) {
  std::stop_source stop;
  std::thread user([&stop] {
    std::this_thread::sleep_for(200ms);
    stop.request_stop();
  });
  set_mode("endless");
  const auto t0 = Clock::now();
  auto page = service().scan_page("pagora:fake", kGrey, stop.get_token());
  const auto took = Clock::now() - t0;
  set_mode("");
  user.join();
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "scan: cancelled");
  EXPECT_LT(took, 1s);  // 200 ms, then 300 ms of grace
  auto next = service().scan_page("pagora:fake", kGrey);
  EXPECT_TRUE(next) << next.error();
}

// A helper that dies between two calls (killed from outside, say) is noticed
// before the next call is sent to it: that call starts a fresh one.
TEST(ScannerFaults, AHelperThatDiedBetweenCallsIsReplacedUnnoticed) {
  ASSERT_TRUE(service().scan_page("pagora:fake", kGrey));
  ASSERT_EQ(std::system(("pkill -KILL -P " + std::to_string(getpid()) + " -x pagora-scanner").c_str()), 0);
  std::this_thread::sleep_for(100ms);
  auto page = service().scan_page("pagora:fake", kGrey);
  EXPECT_TRUE(page) << page.error();
  EXPECT_TRUE(service().scanners());
}

// A listing that never returns fails its caller within the bound, and a scan
// after it does not wait for it: the helper stuck in it is ended.
TEST(ScannerFaults, AListingThatNeverReturnsDoesNotHoldUpTheNextScan) {
  auto svc = make_system_service(fast_options());
  set_mode("hang-list");
  const auto t0 = Clock::now();
  EXPECT_FALSE(svc->scanners());
  EXPECT_LT(Clock::now() - t0, 1500ms);
  set_mode("");
  const auto t1 = Clock::now();
  auto page = svc->scan_page("pagora:fake", kGrey);
  EXPECT_TRUE(page) << page.error();
  EXPECT_LT(Clock::now() - t1, 1s);
  auto list = svc->scanners();
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(shown(*list), std::vector<std::string>{"pagora:fake / Pagora Fake Scanner"});
}

// A frame whose parameters lie is refused before anything is allocated for
// it, with the reason; the helper stays and scans the next page.
TEST(ScannerFaults, AFrameWhoseParametersLieIsRefusedWithItsReason) {
  const struct {
    const char* mode;
    const char* error;
  } rows[] = {
      {"lie-width", "scan: line length does not fit the width"},
      {"lie-huge", "scan: the page is too large"},
      {"lie-depth", "scan: unsupported sample depth"},
  };
  for (const auto& row : rows) {
    const auto [page, took] = scan_while(row.mode);
    ASSERT_FALSE(page) << row.mode;
    EXPECT_EQ(page.error(), row.error) << row.mode;
    auto next = service().scan_page("pagora:fake", kGrey);
    EXPECT_TRUE(next) << row.mode << ": " << next.error();
  }
}

// A page that cannot be held is a failure of that scan with its text, not an
// abort: here in a child whose address space is too small for the page the
// backend announces.
TEST(ScannerFaults, APageThatCannotBeAllocatedFailsThatScan) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const rlimit limit{std::size_t{1} << 30, std::size_t{1} << 30};
    setrlimit(RLIMIT_AS, &limit);
    set_mode("big");
    auto svc = make_system_service(fast_options());
    auto page = svc->scan_page("pagora:fake", kGrey);
    std::_Exit(!page && page.error() == "Not enough memory to hold this page." ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  set_mode("");
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended on signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace os_actions::printing
