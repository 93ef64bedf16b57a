// Named detached threads, the refresh and the operation worker.
#include "service/workers.h"

#include <algorithm>
#include <mutex>

#include "thread_name/thread_name.h"

namespace pagora::service {

bool ThreadStarter::start(std::string name, Work work) {
  return thread_name::start_detached(std::move(name), std::move(work));
}

struct RefreshWorkers::State {
  struct Request {
    Printing printing;
    vimo_ui::OneshotSender<ServiceSnapshot> tx;
  };
  const std::size_t most;
  mutable std::mutex m;
  std::size_t alive = 0;
  std::optional<Request> waiting;
};

RefreshWorkers::RefreshWorkers(std::size_t most) : state_(std::make_shared<State>(std::max<std::size_t>(most, 1))) {}

std::size_t RefreshWorkers::alive() const {
  std::lock_guard lock(state_->m);
  return state_->alive;
}

namespace {

// One worker's place among the alive ones, given back when its work ends,
// or when the work is dropped unrun.
class Slot {
 public:
  explicit Slot(std::shared_ptr<RefreshWorkers::State> state) : state_(std::move(state)) {}
  Slot(Slot&& other) noexcept : state_(std::move(other.state_)) {}
  Slot& operator=(Slot&&) = delete;
  ~Slot() {
    if (!state_) return;
    std::lock_guard lock(state_->m);
    --state_->alive;
  }

  // Refreshes for `request`, then for each request that waited meanwhile.
  void run(RefreshWorkers::State::Request request) {
    for (bool more = true; more;) {
      // Braced initialisation runs left to right: queues, jobs, scanners.
      ServiceSnapshot snapshot{request.printing->queues(), request.printing->jobs(), request.printing->scanners()};
      std::move(request.tx).send(std::move(snapshot));
      std::lock_guard lock(state_->m);
      more = state_->waiting.has_value();
      if (more) {
        request = std::move(*state_->waiting);
        state_->waiting.reset();
      } else {
        --state_->alive;
      }
    }
    // Let go of the state only once its lock is released: this may be the
    // last hold on it.
    state_.reset();
  }

 private:
  std::shared_ptr<RefreshWorkers::State> state_;
};

}  // namespace

std::optional<vimo_ui::OneshotReceiver<ServiceSnapshot>> start_refresh(RefreshWorkers& workers, WorkerStarter& starter,
                                                                       Printing printing) {
  auto [tx, rx] = vimo_ui::oneshot<ServiceSnapshot>();
  const auto& state = workers.state_;
  {
    std::lock_guard lock(state->m);
    if (state->alive >= state->most) {
      // Replacing the waiting request drops its sender: that refresh ends unanswered.
      state->waiting.emplace(RefreshWorkers::State::Request{std::move(printing), std::move(tx)});
      return std::move(rx);
    }
    ++state->alive;
  }
  // A work not started is dropped, and its slot with it.
  const bool started = starter.start(
      std::string(kRefreshWorker),
      [slot = Slot(state), request = RefreshWorkers::State::Request{std::move(printing), std::move(tx)}]() mutable {
        slot.run(std::move(request));
      });
  if (!started) return std::nullopt;
  return std::move(rx);
}

bool start_operation(WorkerStarter& starter, std::string_view name,
                     std::move_only_function<os_actions::printing::Done()> operation, OperationTexts texts,
                     EventSender sender) {
  return starter.start(std::string(name), [operation = std::move(operation), texts = std::move(texts),
                                           sender = std::move(sender)]() mutable {
    const bool ok = operation().has_value();
    msg::OperationFinished done = ok ? msg::OperationFinished{texts.success_title, texts.success_body, true}
                                     : msg::OperationFinished{texts.failure_title, texts.failure_body, false};
    // A receiver that is gone means nobody waits for the answer any more.
    sender.send(Message{std::move(done)});
  });
}

}  // namespace pagora::service
