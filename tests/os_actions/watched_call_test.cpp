// A call to a device that may stall answers within a bounded time.
#include "os_actions/watched_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <thread>

namespace os_actions::printing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A device read loop: `chunks` pieces `every` apart, stoppable by a cancel.
Result<int> device_read(Watch& watch, int chunks, std::chrono::milliseconds every, bool cancellable,
                        std::shared_ptr<std::atomic<bool>> cancelled) {
  if (cancellable) watch.set_canceller([cancelled] { *cancelled = true; });
  int got = 0;
  for (int i = 0; i < chunks; ++i) {
    // A blocking read that a cancel interrupts (as sane_cancel does) and
    // that ignores being abandoned.
    for (auto waited = 0ms; waited < every; waited += 5ms) {
      if (cancellable && *cancelled) {
        watch.set_canceller(nullptr);
        return std::unexpected("cancelled");
      }
      std::this_thread::sleep_for(5ms);
    }
    ++got;
    watch.touch();
  }
  watch.set_canceller(nullptr);
  return got;
}

TEST(WatchedCall, OutcomesWithinBoundedTime) {
  struct Row {
    const char* why;
    int chunks;
    std::chrono::milliseconds every;
    bool cancellable;
    bool ok;
    bool cancel_seen;
    std::chrono::milliseconds at_most;
  };
  const WatchLimits limits{300ms, 300ms};
  const Row rows[] = {
      // Slow overall but never silent for a whole stall period: it finishes.
      {"steady progress", 12, 50ms, true, true, false, 3000ms},
      {"stall, cancelled", 1, 10000ms, true, false, true, 1500ms},
      {"stall, nothing to cancel", 1, 10000ms, false, false, false, 1500ms},
  };
  // One lock per row, outliving the test: a stalled worker keeps holding it.
  static DeviceLock locks[std::size(rows)];
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    DeviceLock& lock = locks[i];
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    const auto t0 = Clock::now();
    auto result = run_watched<int>(
        lock,
        [row = r, cancelled](Watch& w) { return device_read(w, row.chunks, row.every, row.cancellable, cancelled); },
        limits, "read", "vimo-test-read");
    const auto took = Clock::now() - t0;
    EXPECT_EQ(result.has_value(), r.ok) << r.why;
    if (r.ok && result) {
      EXPECT_EQ(*result, r.chunks) << r.why;
    }
    EXPECT_EQ(cancelled->load(), r.cancel_seen) << r.why;
    EXPECT_LT(took, r.at_most) << r.why;
  }
}

TEST(WatchedCall, BusyDeviceFailsAndAbandonedWorkNeverStarts) {
  static DeviceLock lock;
  ASSERT_TRUE(lock.try_acquire_for(0ms));  // another caller holds the device
  std::atomic<bool> ran{false};
  const auto t0 = Clock::now();
  auto result = run_watched<int>(
      lock,
      [&ran](Watch&) -> Result<int> {
        ran = true;
        return 1;
      },
      WatchLimits{100ms, 100ms}, "scan", "vimo-test-scan");
  EXPECT_FALSE(result);
  EXPECT_LT(Clock::now() - t0, 1s);
  lock.release();
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(ran);  // the caller gave up: the device is not touched later
}

// A device whose read stops and whose cancel never returns: the caller still
// answers in time, and the device stays closed to later callers (nobody
// enters a library still stuck in a call) without making them wait.
TEST(WatchedCall, ACancelThatNeverReturnsIsAbandonedAndTheLockRefusesAtOnce) {
  static DeviceLock lock;
  // Never destroyed: the stuck threads of this test wait here for good.
  static auto& m = *new std::mutex;
  static auto& never = *new std::condition_variable;
  const auto block_forever = [] {
    std::unique_lock held(m);
    never.wait(held, [] { return false; });
  };
  std::promise<std::string> worker_name, cancel_name;
  auto worker_named = worker_name.get_future(), cancel_named = cancel_name.get_future();
  const auto t0 = Clock::now();
  auto result = run_watched<int>(
      lock,
      [&worker_name, &cancel_name, block_forever](Watch& w) -> Result<int> {
        worker_name.set_value(thread_name::current());
        w.set_canceller([&cancel_name, block_forever] {
          cancel_name.set_value(thread_name::current());
          block_forever();
        });
        block_forever();
        return 1;
      },
      WatchLimits{100ms, 200ms}, "scan", "vimo-scan-page");
  EXPECT_FALSE(result);
  EXPECT_LT(Clock::now() - t0, 1s);  // stall 100 ms + grace 200 ms
  EXPECT_EQ(worker_named.get(), "vimo-scan-page");
  EXPECT_EQ(cancel_named.get(), "vimo-scan-page-cancel");

  std::atomic<bool> ran{false};
  const auto t1 = Clock::now();
  auto next = run_watched<int>(
      lock,
      [&ran](Watch&) -> Result<int> {
        ran = true;
        return 1;
      },
      WatchLimits{5s, 1s}, "scan", "vimo-scan-page");
  EXPECT_FALSE(next);
  EXPECT_LT(Clock::now() - t1, 1s);  // refused at once, not after the 5 s stall limit
  EXPECT_FALSE(ran);
}

// A stalled read that the cancel stops releases the device for the next call.
TEST(WatchedCall, ACancelledStallLeavesTheDeviceFree) {
  static DeviceLock lock;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  auto stalled = run_watched<int>(
      lock, [cancelled](Watch& w) { return device_read(w, 1, 10000ms, true, cancelled); }, WatchLimits{100ms, 1s},
      "scan", "vimo-scan-page");
  EXPECT_FALSE(stalled);
  EXPECT_TRUE(*cancelled);
  auto next = run_watched<int>(
      lock, [](Watch&) -> Result<int> { return 7; }, WatchLimits{1s, 1s}, "scan", "vimo-scan-page");
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(*next, 7);
}

TEST(BoundedCall, AnswersInTimeOrFailsAtTheLimit) {
  auto quick = run_bounded<std::string>(
      "vimo-list-jobs", [] -> Result<std::string> { return thread_name::current(); }, 1s, "list jobs");
  ASSERT_TRUE(quick) << quick.error();
  EXPECT_EQ(*quick, "vimo-list-jobs");

  auto late_done = std::make_shared<std::atomic<bool>>(false);
  const auto t0 = Clock::now();
  auto late = run_bounded<int>(
      "vimo-list-jobs",
      [late_done] -> Result<int> {
        std::this_thread::sleep_for(400ms);
        *late_done = true;
        return 1;
      },
      100ms, "list jobs");
  const auto took = Clock::now() - t0;
  EXPECT_FALSE(late);
  EXPECT_GE(took, 100ms);
  EXPECT_LT(took, 300ms);
  // The call was left to finish on its own.
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(*late_done);
}

}  // namespace
}  // namespace os_actions::printing
