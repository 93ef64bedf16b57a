// Running a call that may stall (a device library that blocks) on a worker
// thread, so the caller answers within a bounded time whatever the device does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "os_actions/printing.h"
#include "thread_name/thread_name.h"

namespace os_actions::printing {

// Shared by a caller and the worker running the call for it. The worker calls
// touch() whenever it makes progress and sets a canceller while something can
// be cancelled.
class Watch {
 public:
  using Clock = std::chrono::steady_clock;

  void touch() { last_activity_ = Clock::now().time_since_epoch().count(); }
  Clock::time_point last_activity() const { return Clock::time_point(Clock::duration(last_activity_.load())); }
  // Clearing the canceller waits for a cancel in progress to return, so the
  // worker never frees what a cancel still uses.
  void set_canceller(std::function<void()> cancel) {
    std::lock_guard lock(cancel_m_);
    cancel_ = std::move(cancel);
  }
  bool can_cancel() {
    std::lock_guard lock(cancel_m_);
    return static_cast<bool>(cancel_);
  }
  // Cancels what runs now; false when nothing can be cancelled.
  bool cancel() {
    cancel_requested_ = true;
    std::lock_guard lock(cancel_m_);
    if (!cancel_) return false;
    cancel_();
    return true;
  }
  // A cancel was asked for: work between cancellable steps should stop.
  bool cancel_requested() const { return cancel_requested_; }
  bool abandoned() const { return abandoned_; }
  void abandon() { abandoned_ = true; }

 private:
  std::atomic<Clock::rep> last_activity_{Clock::now().time_since_epoch().count()};
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> cancel_requested_{false};
  std::mutex cancel_m_;
  std::function<void()> cancel_;
};

// One caller at a time for a device library that is not reentrant. A holder
// that was cancelled and did not stop is marked wedged: it may never leave
// the library, so later callers are refused at once instead of waiting.
// Waits on a condition variable rather than a timed mutex, whose timed lock
// the thread checker cannot follow.
class DeviceLock {
 public:
  // Names one holding of the lock; 0 means refused.
  using Ticket = std::uint64_t;

  Ticket try_acquire_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_);
    if (!cv_.wait_for(lock, limit, [this] { return !held_ || wedged_; }) || held_) return 0;
    held_ = true;
    return ++ticket_;
  }
  void release() {
    {
      std::lock_guard lock(m_);
      held_ = false;
      wedged_ = false;
    }
    cv_.notify_all();
  }
  // Only the holding named by `ticket`: the lock may have changed hands.
  void mark_wedged(Ticket ticket) {
    {
      std::lock_guard lock(m_);
      if (!held_ || ticket != ticket_) return;
      wedged_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
  bool wedged_ = false;
  Ticket ticket_ = 0;
};

struct WatchLimits {
  std::chrono::milliseconds stall;  // no progress for this long: cancel
  std::chrono::milliseconds grace;  // a cancelled call has this long to stop
  std::stop_token stop = {};        // the caller's own cancel, handled like a stall
};

// Runs `work` on a new thread called `thread`, holding `exclusive` (the
// device library takes one caller at a time; the lock must outlive every
// worker). Answers its result, or a failure within `stall` of the last sign
// of progress, plus `grace` when the call could be cancelled. The cancel runs
// on a thread of its own ("<thread>-cancel"): a cancel that never returns is
// abandoned with it, and the lock is marked wedged. An abandoned worker
// finishes on its own and its result is dropped; one that has not started
// yet does not start.
template <class T>
Result<T> run_watched(DeviceLock& exclusive, std::function<Result<T>(Watch&)> work, WatchLimits limits,
                      const std::string& what, const std::string& thread) {
  struct Shared {
    Watch watch;
    std::atomic<DeviceLock::Ticket> ticket{0};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::optional<Result<T>> result;
  };
  auto shared = std::make_shared<Shared>();
  const bool started =
      thread_name::start_detached(thread, [shared, &exclusive, work = std::move(work), stall = limits.stall, what] {
        Result<T> r = std::unexpected(what + ": the device is busy");
        if (const auto ticket = exclusive.try_acquire_for(stall)) {
          shared->ticket = ticket;
          if (!shared->watch.abandoned()) {
            shared->watch.touch();
            r = work(shared->watch);
          }
          exclusive.release();
        }
        std::lock_guard g(shared->m);
        shared->result = std::move(r);
        shared->done = true;
        shared->cv.notify_all();
      });
  if (!started) return std::unexpected(what + ": no thread could be started");

  using Clock = Watch::Clock;
  std::optional<Clock::time_point> cancelled_at;
  bool stopped = false;
  std::unique_lock g(shared->m);
  const auto tick = std::min(std::chrono::milliseconds(50), std::max(std::chrono::milliseconds(1), limits.stall / 4));
  while (!shared->done) {
    shared->cv.wait_for(g, tick);
    if (shared->done) break;
    const auto now = Clock::now();
    stopped = stopped || limits.stop.stop_requested();
    if (!cancelled_at && (stopped || now - shared->watch.last_activity() > limits.stall)) {
      if (shared->watch.can_cancel() &&
          thread_name::start_detached(thread + "-cancel", [shared] { shared->watch.cancel(); })) {
        cancelled_at = now;
        continue;
      }
      shared->watch.abandon();
      return std::unexpected(what + ": the device stopped answering");
    }
    if (cancelled_at && now - *cancelled_at > limits.grace) {
      shared->watch.abandon();
      exclusive.mark_wedged(shared->ticket);
      return std::unexpected(what + ": the device stopped answering");
    }
  }
  if (stopped) return std::unexpected(what + ": cancelled");
  if (cancelled_at) return std::unexpected(what + ": the device stopped sending data");
  return std::move(*shared->result);
}

// Runs `work` on a new thread called `thread` and answers its result, or a
// failure once `limit` has passed; the call is then left to finish on its own
// and its result is dropped. For libraries safe to call from several threads
// at once, whose calls end on their own time limits.
template <class T>
Result<T> run_bounded(const std::string& thread, std::function<Result<T>()> work, std::chrono::milliseconds limit,
                      const std::string& what) {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Result<T>> result;
  };
  auto shared = std::make_shared<Shared>();
  const bool started = thread_name::start_detached(thread, [shared, work = std::move(work)] {
    Result<T> r = work();
    std::lock_guard g(shared->m);
    shared->result = std::move(r);
    shared->cv.notify_all();
  });
  if (!started) return std::unexpected(what + ": no thread could be started");
  std::unique_lock g(shared->m);
  if (!shared->cv.wait_for(g, limit, [&] { return shared->result.has_value(); }))
    return std::unexpected(what + ": no answer within " + std::to_string(limit.count()) + " ms");
  return std::move(*shared->result);
}

}  // namespace os_actions::printing
