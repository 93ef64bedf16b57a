// Shared screen pieces and formatting helpers.
#include "screens/frame.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

namespace pagora::screens {

using namespace vimo_ui;

std::function<void()> sends(const MessageSender& sender, Event event) {
  // The lambda holds its own copies of sender and event, so each press sends the same event again
  // and the function can outlive the caller's sender.
  return [sender, event = std::move(event)] { sender.send(event); };
}

std::unique_ptr<Button> action_button(std::string control_id, std::string label, const MessageSender& sender,
                                      Event message, ExecutionKind kind) {
  // Action buttons carry no icon role; only the icon and emphasised variants pass one.
  return button(ButtonKind::Action, std::move(control_id), std::move(label), sends(sender, std::move(message)), kind);
}

std::unique_ptr<Button> icon_button(IconRole icon_role, std::string control_id, std::string label,
                                    const MessageSender& sender, Event message, ExecutionKind kind) {
  return button(ButtonKind::Icon, std::move(control_id), std::move(label), sends(sender, std::move(message)), kind,
                icon_role);
}

std::unique_ptr<Button> emphasised_button(IconRole icon_role, std::string control_id, std::string label,
                                          const MessageSender& sender, Event message, ExecutionKind kind) {
  return button(ButtonKind::Emphasised, std::move(control_id), std::move(label), sends(sender, std::move(message)),
                kind, icon_role);
}

std::unique_ptr<Button> plain_button(std::string control_id, std::string label, ExecutionKind kind) {
  // The empty function means pressing this button triggers no message from this code, and kind
  // defaults to Navigate.
  return button(ButtonKind::Plain, std::move(control_id), std::move(label), {}, kind);
}

WidgetPtr page_frame(WidgetPtr content, int width) {
  auto limited = container(std::move(content));
  limited->max_width = width;
  // The two flexible spaces centre the limited container, and max_width caps its width without
  // fixing it.
  return row(flex_space(), std::move(limited), flex_space());
}

WidgetPtr page_margins(WidgetPtr content) {
  auto padded = container(std::move(content));
  padded->padding = Insets{.top = 24, .right = 32, .bottom = 24, .left = 32};
  return padded;
}

WidgetPtr back_bar(std::string title, std::string subtitle, const MessageSender& sender) {
  // The back button sends ShowDashboard from every screen that uses this bar, whatever screen came
  // before.
  return column(icon_button(IconRole::Back, "pagora.back", "Pagora", sender, msg::ShowDashboard{}), space(14),
                heading(std::move(title), 28), secondary(std::move(subtitle)));
}

WidgetPtr app_header(std::string subtitle) {
  auto title_block = container(column(heading("Pagora", 28), secondary(std::move(subtitle))));
  // The title block (220 px) and the buttons (300 px) together need 520 px. When the row has less
  // room, wrap lets the buttons move down.
  title_block->fixed_width = 220;
  auto buttons =
      container(row(plain_button("pagora.add", "Add printer"), plain_button("pagora.print", "Print a document")));
  buttons->fixed_width = 300;
  // In a narrow window the buttons go under the title.
  auto header = row(std::move(title_block), std::move(buttons));
  header->wrap = true;
  return header;
}

WidgetPtr notice_banner(const Notice& notice) {
  return banner(notice.success ? Tone::Success : Tone::Error, notice.title, notice.body);
}

WidgetPtr supply_row(std::string_view label, std::string_view value_text, double fraction) {
  return column(body(fmt::format("{}: {}", label, value_text)), space(6),
                progress_bar(fraction, fmt::format("{} level", label)));
}

std::string printer_state_label(const PrinterQueue& queue) {
  using os_actions::printing::PrinterState;
  switch (queue.state) {
    // An idle printer that refuses jobs gets its own label instead of "Ready".
    case PrinterState::Idle: return queue.accepting ? "Ready" : "Not accepting new documents";
    case PrinterState::Printing: return "Printing";
    case PrinterState::Paused: return "Paused";
    case PrinterState::Unreachable: return "Cannot reach this printer";
  }
  // This line is reached only when the enum holds a raw value outside the four listed cases.
  return "Cannot reach this printer";
}

std::string job_title(const PrintJob& job) {
  if (job.document_name) return *job.document_name;
  std::string_view id = job.id;
  // Only the text after the last dash is kept: "abc-42" gives "Document 42". An id with no dash is
  // used whole.
  if (const auto dash = id.rfind('-'); dash != std::string_view::npos) id = id.substr(dash + 1);
  return fmt::format("Document {}", id);
}

std::pair<std::uint32_t, std::uint32_t> job_page_position(const PrintJob& job) {
  // The page count is at least 1: a missing total or a total of 0 both become 1.
  const std::uint32_t count = (job.pages_total && *job.pages_total >= 1) ? *job.pages_total : 1;
  if (!job.pages_done) return {1, count};
  const std::uint32_t done = *job.pages_done;
  // The current page is done + 1, with a guard against wrapping at the uint32 maximum. For
  // example, 3 of 5 done gives {4, 5}, and 5 of 5 done gives {5, 5} through min. With no
  // pages_done the result is {1, count}.
  const std::uint32_t page = done == std::numeric_limits<std::uint32_t>::max() ? done : done + 1;
  return {std::min(page, count), count};
}

double job_progress(const PrintJob& job, ProgressSource source) {
  const auto percent = source(job);
  // A reported 150 gives 1.5, since nothing here limits the value to 1.
  return percent ? static_cast<double>(*percent) / 100.0 : 0.0;
}

std::string queue_state_label(JobState state) {
  switch (state) {
    // Pending, Processing and Unknown all read "In progress", so these three states look the same
    // in the queue.
    case JobState::Pending: return "In progress";
    case JobState::Held: return "Waiting";
    case JobState::Processing: return "In progress";
    case JobState::Stopped: return "Needs attention";
    case JobState::Canceled: return "Canceled";
    case JobState::Aborted: return "Could not print";
    case JobState::Completed: return "Printed";
    case JobState::Unknown: return "In progress";
  }
  // Raw values outside the table read like Unknown.
  return "In progress";
}

std::optional<std::string> dashboard_status_title(JobState state) {
  // Only active, held and stopped jobs get a dashboard title; finished and Unknown states give
  // nullopt.
  switch (state) {
    case JobState::Pending:
    case JobState::Processing: return "Printing now";
    case JobState::Held: return "Waiting to print";
    case JobState::Stopped: return "Needs attention";
    default: return std::nullopt;
  }
}

std::optional<std::string> history_label(JobState state) {
  // Only the three finished states have a history label.
  switch (state) {
    case JobState::Canceled: return "Canceled";
    case JobState::Aborted: return "Did not print";
    case JobState::Completed: return "Printed";
    default: return std::nullopt;
  }
}

}  // namespace pagora::screens
