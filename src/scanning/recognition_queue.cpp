// The recognition queue and its workers.
#include "scanning/recognition_queue.h"

#include <algorithm>
#include <thread>

namespace pagora::scanning {

namespace {

constexpr std::string_view kQueueWorker = "vimo-recognize-queued-page";

}  // namespace

// A zero `engines` means one per core, and hardware_concurrency may itself report 0, so the max
// keeps at least one engine.
RecognitionQueue::RecognitionQueue(unsigned engines)
    : state_(std::make_shared<State>()),
      engines_(engines != 0 ? engines : std::max(1u, std::thread::hardware_concurrency())) {}

void RecognitionQueue::add(RecognitionJob job, service::WorkerStarter& workers,
                           const std::shared_ptr<Recognizer>& recognizer, const EventSender& sender) {
  bool start = false;
  {
    std::lock_guard lock(state_->m);
    const auto holding = static_cast<std::size_t>(
        std::ranges::count_if(state_->jobs, [](const RecognitionJob& j) { return j.pixels != nullptr; }));
    // Once kPixelsWaiting queued jobs already hold pixels, the new job drops its own. For example,
    // with 2 holding, a third is queued without pixels.
    if (holding >= kPixelsWaiting) job.pixels.reset();
    state_->jobs.push_back(std::move(job));
    // The worker slot is claimed under the lock, so adds never start more than engines_ workers.
    if (state_->running < engines_) {
      ++state_->running;
      start = true;
    }
  }
  if (!start) return;
  // Each worker takes jobs until none is left.
  const bool started = workers.start(std::string(kQueueWorker), [state = state_, recognizer, sender] {
    for (;;) {
      RecognitionJob next;
      {
        std::lock_guard lock(state->m);
        if (state->jobs.empty()) {
          // The slot is released under the same lock that found the queue empty, so a job added
          // afterwards starts a fresh worker.
          --state->running;
          return;
        }
        next = std::move(state->jobs.front());
        state->jobs.pop_front();
      }
      // Recognition runs outside the lock, so adds and the counters never wait on it.
      sender.send(Message{recognize_page(recognizer.get(), next)});
    }
  });
  // The worker never started, so its claimed slot is given back; the job stays queued for a later
  // worker.
  if (!started) {
    std::lock_guard lock(state_->m);
    --state_->running;
  }
}

std::size_t RecognitionQueue::waiting() const {
  std::lock_guard lock(state_->m);
  return state_->jobs.size();
}

std::size_t RecognitionQueue::waiting_with_pixels() const {
  std::lock_guard lock(state_->m);
  return static_cast<std::size_t>(
      std::ranges::count_if(state_->jobs, [](const RecognitionJob& j) { return j.pixels != nullptr; }));
}

unsigned RecognitionQueue::running() const {
  std::lock_guard lock(state_->m);
  return state_->running;
}

}  // namespace pagora::scanning
