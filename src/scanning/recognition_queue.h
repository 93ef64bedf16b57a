// Reading the text of pages beside the scanner: recognitions wait in one
// queue and run on their own workers, at most one engine per core, so a
// batch of sheets never waits for the recogniser and the window never waits
// for either. Results come back as RecognitionFinished, matched to their
// page by its buffer as every recognition result is.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "model/event.h"
#include "scanning/recognizer.h"
#include "scanning/workers.h"
#include "service/workers.h"

namespace pagora::scanning {

class RecognitionQueue {
 public:
  // Jobs waiting beyond this many keep no pixels: theirs are decoded from
  // the page's file when their turn comes, so the queue never holds more
  // than this many pages' pixels however long the batch.
  static constexpr std::size_t kPixelsWaiting = 2;

  // `engines`: how many recognitions may run at once; 0 means one per core.
  explicit RecognitionQueue(unsigned engines = 0);

  // Queues `job` and starts a worker for it while fewer than `engines` run.
  // User-interface thread.
  void add(RecognitionJob job, service::WorkerStarter& workers, const std::shared_ptr<Recognizer>& recognizer,
           const EventSender& sender);

  std::size_t waiting() const;
  std::size_t waiting_with_pixels() const;
  unsigned running() const;

 private:
  struct State {
    mutable std::mutex m;
    std::deque<RecognitionJob> jobs;
    unsigned running = 0;
  };
  std::shared_ptr<State> state_;  // shared with the workers, which may outlive the queue
  unsigned engines_;
};

}  // namespace pagora::scanning
