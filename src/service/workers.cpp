// Named detached threads, the refresh and the operation worker.
#include "service/workers.h"

#include "thread_name/thread_name.h"

namespace pagora::service {

bool ThreadStarter::start(std::string name, Work work) {
  return thread_name::start_detached(std::move(name), std::move(work));
}

std::optional<vimo_ui::OneshotReceiver<ServiceSnapshot>> start_refresh(WorkerStarter& starter, Printing printing) {
  auto [tx, rx] = vimo_ui::oneshot<ServiceSnapshot>();
  const bool started = starter.start(std::string(kRefreshWorker), [printing, tx = std::move(tx)]() mutable {
    // Braced initialisation runs left to right: queues, jobs, scanners.
    ServiceSnapshot snapshot{printing->queues(), printing->jobs(), printing->scanners()};
    std::move(tx).send(std::move(snapshot));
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
