// Building the resource tree afresh from the state, with the per-item rules
// of which actions each printer and job offers.
#include "automation/resources.h"

#include "automation/operations.h"
#include "model/display_name.h"
#include "screens/frame.h"
#include "vimo_ui/client_json.h"

namespace pagora::automation {

namespace {

using os_actions::printing::JobState;
using vimo_actions::ActionSpec;
using vimo_actions::ExecutionKind;
using vimo_actions::Resource;

// Every action gets the automation operation type and its operation text as a JSON-quoted
// argument, with no label and no parameters.
ActionSpec action(std::string name, std::string description, ExecutionKind kind, const std::string& text) {
  return ActionSpec{.name = std::move(name),
                    .description = std::move(description),
                    .kind = kind,
                    .operation_type = std::string(kOperationType),
                    .argument_json = vimo_ui::client_json::quote(text),
                    .label = std::nullopt,
                    .parameters = {}};
}

// The root resource has id "pagora" and kind "pagora.dashboard", and starts with no children
// because root_resources appends them. Its eight actions keep this order; only refresh and
// find-printers are Perform, and the other six are Navigate.
Resource top_level() {
  constexpr auto perform = ExecutionKind::Perform;
  constexpr auto navigate = ExecutionKind::Navigate;
  return Resource{"pagora",
                  "pagora.dashboard",
                  "Pagora",
                  {},
                  {
                      action("refresh", "Refresh printers and documents", perform, "refresh"),
                      action("open-dashboard", "Open dashboard", navigate, "dashboard"),
                      action("open-queue", "Open print queue", navigate, "queue"),
                      action("open-history", "Open print history", navigate, "history"),
                      action("run-diagnostics", "Run printer diagnostics", navigate, "diagnostics"),
                      action("find-printers", "Find network printers", perform, "discover"),
                      action("print-document", "Print a document", navigate, "print"),
                      action("scan-document", "Scan a document", navigate, "scan"),
                  }};
}

// The id is hex_id over the queue name with the printer prefix. The shown name goes through
// printer_display_name, so queue "Office_Laser-2" reads "Office Laser 2": each '_' or '-' becomes
// one space, and leading separators are dropped.
Resource printer(const os_actions::printing::PrinterQueue& queue) {
  Resource r{hex_id("pagora.printer.", queue.name), "pagora.printer", printer_display_name(queue.name), {}, {}};
  r.actions.push_back(action("open", "Open printer", ExecutionKind::Navigate, operation_text("device", queue.name)));
  // The default printer gets no set-default, so a printer has three actions, or two when it is the
  // default.
  if (!queue.is_default) {
    r.actions.push_back(
        action("set-default", "Set as default printer", ExecutionKind::Perform, operation_text("default", queue.name)));
  }
  // The accepting flag alone decides, not the printer's state.
  r.actions.push_back(
      queue.accepting
          ? action("toggle-enabled", "Pause printer", ExecutionKind::Perform, operation_text("pause", queue.name))
          : action("toggle-enabled", "Resume printer", ExecutionKind::Perform, operation_text("resume", queue.name)));
  return r;
}

// The title comes from screens::job_title. open-queue is always offered, and its operation text
// names no job.
Resource job(const os_actions::printing::PrintJob& job) {
  Resource r{hex_id("pagora.job.", job.id), "pagora.job", screens::job_title(job), {}, {}};
  r.actions.push_back(action("open-queue", "Open queue", ExecutionKind::Navigate, operation_text("queue")));
  const JobState s = job.state;
  // Cancel is offered only in these four states.
  if (s == JobState::Pending || s == JobState::Held || s == JobState::Processing || s == JobState::Stopped) {
    r.actions.push_back(action("cancel", "Cancel document", ExecutionKind::Perform, operation_text("cancel", job.id)));
  }
  // Stopped is in both sets, so a stopped job offers cancel and retry together. A state in neither
  // set leaves only open-queue.
  if (s == JobState::Stopped || s == JobState::Canceled || s == JobState::Aborted) {
    r.actions.push_back(action("retry", "Print again", ExecutionKind::Perform, operation_text("retry", job.id)));
  }
  return r;
}

// The scanner's name is used as it stands, not through printer_display_name. Its one action
// carries the scanner id.
Resource scanner(const os_actions::printing::Scanner& scanner) {
  return Resource{
      hex_id("pagora.scanner.", scanner.id),
      "pagora.scanner",
      scanner.name,
      {},
      {action("scan", "Scan a document", ExecutionKind::Navigate, operation_text("scan-device", scanner.id))}};
}

}  // namespace

// Children come as all printers, then all jobs, then all scanners, each in its list's own order. A
// missing list adds nothing and the others still appear.
std::vector<Resource> root_resources(const std::optional<ServiceSnapshot>& snapshot) {
  Resource root = top_level();
  if (snapshot) {
    if (snapshot->queues)
      for (const auto& q : *snapshot->queues) root.children.push_back(printer(q));
    if (snapshot->jobs)
      for (const auto& j : *snapshot->jobs) root.children.push_back(job(j));
    if (snapshot->scanners)
      for (const auto& s : *snapshot->scanners) root.children.push_back(scanner(s));
  }
  // The vector always holds this one root.
  return {std::move(root)};
}

}  // namespace pagora::automation
