// What every area's operations reach outside their own session: the latest
// lists, the notice, the channel back to the dispatcher, the worker starter
// and the print and scan service. The references are the root's and live as
// long as the call; each area's context adds what only it needs.
#pragma once

#include <memory>
#include <optional>

#include "model/event.h"
#include "model/notice.h"
#include "model/snapshot.h"
#include "os_actions/printing.h"
#include "service/workers.h"

namespace pagora::service {

struct Context {
  const std::optional<ServiceSnapshot>& snapshot;
  std::optional<Notice>& notice;
  const EventSender& sender;
  WorkerStarter& workers;
  const std::shared_ptr<os_actions::printing::PrintingService>& printing;
};

}  // namespace pagora::service
