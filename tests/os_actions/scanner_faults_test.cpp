// Scanners that misbehave the way network backends do, through a backend of
// the tests' own (fake_sane_backend.cpp) loaded by libsane itself. The cases
// run in order in one process, as libsane reads its configuration once: the
// last one leaves the library stuck for good.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "os_actions/system_service.h"

namespace os_actions::printing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string dir;

class FakeScanner : public ::testing::Environment {
 public:
  void SetUp() override {
    char tmpl[] = "/tmp/pagora-scanner-faults.XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    dir = tmpl;
    std::ofstream(dir + "/dll.conf") << "pagora\n";
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    // libsane's dll backend looks for backends along this path first.
    setenv("LD_LIBRARY_PATH", PAGORA_FAKE_SANE_DIR, 1);
    setenv("PAGORA_FAKE_SANE_LOG", (dir + "/calls").c_str(), 1);
    unsetenv("PAGORA_FAKE_SANE");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

[[maybe_unused]] const auto* registered = ::testing::AddGlobalTestEnvironment(new FakeScanner);

SystemServiceOptions fast_options() {
  SystemServiceOptions o;
  o.scanner_list_timeout = 1000ms;
  o.scanner_list_reuse = 0ms;  // every listing counts on its own
  o.scan_stall_timeout = 200ms;
  o.scan_cancel_grace = 300ms;
  return o;
}

PrintingService& service() {
  static auto s = make_system_service(fast_options());
  return *s;
}

// How often the backend was called for `what` so far.
int calls(const std::string& what) {
  std::ifstream in(dir + "/calls");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line == what;
  return n;
}

std::vector<std::string> shown(const std::vector<Scanner>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.id + " / " + s.name);
  return out;
}

const ScanOptions kGrey{.resolution_dpi = 150, .colour_mode = ColourMode::Grayscale};

// One scan while the backend behaves as `mode`, and how long it took.
std::pair<Result<ScannedImage>, Clock::duration> scan_while(const char* mode) {
  setenv("PAGORA_FAKE_SANE", mode, 1);
  const auto t0 = Clock::now();
  auto page = service().scan_page("pagora:fake", kGrey);
  const auto took = Clock::now() - t0;
  unsetenv("PAGORA_FAKE_SANE");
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
  setenv("PAGORA_FAKE_SANE", "slow-list", 1);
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
  unsetenv("PAGORA_FAKE_SANE");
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
  setenv("PAGORA_FAKE_SANE", "stall", 1);
  const auto t0 = Clock::now();
  auto page = svc->scan_page("pagora:fake", kGrey, stop.get_token());
  const auto took = Clock::now() - t0;
  unsetenv("PAGORA_FAKE_SANE");
  user.join();
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error(), "scan: cancelled");
  EXPECT_LT(took, 1s);
  EXPECT_GT(calls("cancel"), cancels);
  auto next = svc->scan_page("pagora:fake", kGrey);
  EXPECT_TRUE(next) << next.error();
}

TEST(ScannerFaults, ACancelThatNeverReturnsIsAbandonedAndNothingEntersTheLibraryAfterIt) {
  const auto [page, took] = scan_while("stall-wedged");
  EXPECT_FALSE(page);
  EXPECT_LT(took, 1500ms);  // 200 ms stall + 300 ms grace for the cancel

  // The scan's thread is still inside the library: later calls are refused
  // at once, without a second call into it.
  const int opens = calls("open"), listings = calls("get_devices");
  const auto t1 = Clock::now();
  EXPECT_FALSE(service().scan_page("pagora:fake", kGrey));
  EXPECT_FALSE(service().scanners());
  EXPECT_LT(Clock::now() - t1, 500ms);
  EXPECT_EQ(calls("open"), opens);
  EXPECT_EQ(calls("get_devices"), listings);
}

}  // namespace
}  // namespace os_actions::printing
