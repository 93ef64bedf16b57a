// Background work: one named thread per request, never joined, answering
// only through channels. The starter is a collaborator so tests decide when
// a worker runs and whether starting one fails.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/event.h"
#include "model/message.h"
#include "model/notice.h"
#include "model/snapshot.h"
#include "vimo_ui/channel.h"

namespace pagora::service {

inline constexpr std::string_view kRefreshWorker = "vimo-pagora-refresh";
inline constexpr std::string_view kDiscoveryWorker = "vimo-printer-discovery";
inline constexpr std::string_view kAddPrinterWorker = "vimo-add-printer";
inline constexpr std::string_view kDefaultPrinterWorker = "vimo-default-printer";
inline constexpr std::string_view kTogglePrinterWorker = "vimo-toggle-printer";
inline constexpr std::string_view kCancelJobWorker = "vimo-cancel-print-job";
inline constexpr std::string_view kRetryJobWorker = "vimo-retry-print-job";
inline constexpr std::string_view kPrintDocumentWorker = "vimo-print-document";
inline constexpr std::string_view kSaveWorker = "vimo-save-scanned-page";
inline constexpr std::string_view kScanWorker = "vimo-scan-document";
inline constexpr std::string_view kRecognizeWorker = "vimo-recognize-scanned-page";
inline constexpr std::string_view kPreviewWorker = "vimo-print-preview";

using Work = std::move_only_function<void()>;

class WorkerStarter {
 public:
  virtual ~WorkerStarter() = default;
  // Starts `work` on a new thread called `name`; false when no thread could
  // be started (the work is then dropped unrun).
  virtual bool start(std::string name, Work work) = 0;
};

// The system's: a detached named thread with the platform's default stack
// (its full name is thread_name::current() inside the work).
class ThreadStarter final : public WorkerStarter {
 public:
  bool start(std::string name, Work work) override;
};

using Printing = std::shared_ptr<os_actions::printing::PrintingService>;

// The refresh's workers: at most `most` alive at once, however often a
// refresh is asked for. A request made while they all run waits for the
// first of them to finish its refresh; a newer request takes its place, and
// the one it replaces ends without a snapshot (its receiver sees the channel
// close). Each worker, its refresh done, takes the waiting request if there
// is one. Shared by the threads; any thread may start a refresh.
class RefreshWorkers {
 public:
  explicit RefreshWorkers(std::size_t most = 2);
  // Workers alive now.
  std::size_t alive() const;

  struct State;

 private:
  friend std::optional<vimo_ui::OneshotReceiver<ServiceSnapshot>> start_refresh(RefreshWorkers&, WorkerStarter&,
                                                                                Printing);
  std::shared_ptr<State> state_;
};

// queues, jobs, scanners, once each and in that order, into one snapshot, on
// one of `workers`. Nothing when no worker runs and none could be started.
std::optional<vimo_ui::OneshotReceiver<ServiceSnapshot>> start_refresh(RefreshWorkers& workers, WorkerStarter& starter,
                                                                       Printing printing);

// Runs `operation` and sends exactly one OperationFinished with the success
// or the failure pair of `texts`; the operation's own failure text is dropped.
bool start_operation(WorkerStarter& starter, std::string_view name,
                     std::move_only_function<os_actions::printing::Done()> operation, OperationTexts texts,
                     EventSender sender);

}  // namespace pagora::service
