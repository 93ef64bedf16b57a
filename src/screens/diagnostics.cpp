// Device help: how many devices answered, and plain advice per printer.
#include <fmt/format.h>

#include <algorithm>

#include "screens/condition_advice.h"
#include "screens/screens.h"

namespace pagora::screens {

using namespace vimo_ui;

namespace {

// At most this many reported conditions become advice per printer, and at
// most this many supply entries are looked at.
constexpr std::size_t max_advice = 3;
constexpr std::size_t max_supply_places = 6;

// Only a count of exactly one takes the singular, so zero reads "0 printers" and one reads "1
// printer".
std::string_view noun(std::size_t count, std::string_view one, std::string_view many) {
  return count == 1 ? one : many;
}

WidgetPtr connection_check_card(const ServiceSnapshot& snapshot, const MessageSender& sender) {
  // All three printer counts come from this one list, so responded and reporting can never exceed
  // total.
  const auto& printers = loaded_or_empty(snapshot.queues);
  const std::size_t total = printers.size();
  // count_if returns a signed difference type, so it is cast to size_t for the format calls and
  // for noun.
  const auto responded = static_cast<std::size_t>(
      std::count_if(printers.begin(), printers.end(), [](const PrinterQueue& q) { return q.responded; }));
  // A supply without a level still counts: the printer does report supplies.
  const auto reporting = static_cast<std::size_t>(std::count_if(
      printers.begin(), printers.end(), [](const PrinterQueue& q) { return q.supplies && !q.supplies->empty(); }));
  const std::size_t scanners = loaded_or_empty(snapshot.scanners).size();

  // The noun on the first line agrees with total, not with responded: one answer out of two
  // printers gives "1 of 2 printers responded".
  auto lines =
      column(body(fmt::format("{} of {} {} responded", responded, total, noun(total, "printer", "printers"))), space(8),
             body(fmt::format("{} {} report ink or toner levels", reporting, noun(reporting, "printer", "printers"))),
             space(8), body(fmt::format("{} {} available", scanners, noun(scanners, "scanner", "scanners"))));
  // Only the printer and scanner lists are considered here, so a failed document list is not
  // reported on this screen. The failure card is added under the three lines only when it is
  // non-null.
  if (auto failure = partial_failure_card(failed_categories(snapshot, {.printers = true, .scanners = true}), sender)) {
    lines->items.push_back(space(14));
    lines->items.push_back(std::move(failure));
  }
  return titled_card(
      "Connection check",
      action_button("pagora.diagnostics.refresh", "Check again", sender, msg::Refresh{}, ExecutionKind::Perform),
      std::move(lines));
}

WidgetPtr printer_help_card(const PrinterQueue& queue, const MessageSender& sender) {
  auto body_column = column(body(printer_state_label(queue)),
                            secondary(queue.responded ? "The printer answered the latest status check."
                                                      : "Live details are unavailable. The printer may be asleep or "
                                                        "disconnected."));
  // A printer with five state reasons gets advice for the first three only, in the order the
  // printer reported them.
  const std::size_t reasons = std::min(queue.state_reasons.size(), max_advice);
  for (std::size_t i = 0; i < reasons; ++i) {
    body_column->items.push_back(space(8));
    body_column->items.push_back(body(std::string(condition_advice(queue.state_reasons[i]))));
  }
  if (queue.supplies) {
    // The cap of six places is applied before unknown levels are skipped. With eight supplies
    // where the first two have no level, at most four rows appear.
    const std::size_t places = std::min(queue.supplies->size(), max_supply_places);
    for (std::size_t i = 0; i < places; ++i) {
      const auto& supply = (*queue.supplies)[i];
      // Unknown levels are skipped here but still use up a place.
      if (!supply.level) continue;
      body_column->items.push_back(space(10));
      // The bar fraction is the level divided by 100, so 40 becomes 0.4; the value is not clamped
      // here.
      body_column->items.push_back(
          supply_row(supply.name, fmt::format("{}% remaining", *supply.level), *supply.level / 100.0));
    }
  }
  body_column->items.push_back(space(12));
  body_column->items.push_back(action_button("pagora.diagnostics.device", "Open printer controls", sender,
                                             msg::ShowDevice{queue.name}, ExecutionKind::Perform));
  // This card has no header action; the controls button is the last item in its body.
  return titled_card(printer_display_name(queue.name), nullptr, std::move(body_column));
}

WidgetPtr scanner_card(const ServiceSnapshot& snapshot, const MessageSender& sender) {
  // An empty scanner list turns the card into a refresh prompt, and its button sends Refresh
  // instead of ShowScan.
  if (loaded_or_empty(snapshot.scanners).empty()) {
    return titled_card(
        "Scanner",
        action_button("pagora.diagnostics.refresh", "Check again", sender, msg::Refresh{}, ExecutionKind::Perform),
        body("No scanner was found. Check its cable or network connection, then refresh."));
  }
  return titled_card(
      "Scanner",
      action_button("pagora.diagnostics.scan", "Start scanning", sender, msg::ShowScan{}, ExecutionKind::Perform),
      body("Your scanner is available for a new document."));
}

}  // namespace

WidgetPtr diagnostics_screen(const ServiceSnapshot& snapshot, const MessageSender& sender) {
  auto page = column(back_bar("Device help", "Useful checks without printer jargon", sender), space(20),
                     connection_check_card(snapshot, sender), space(16));
  for (const auto& queue : loaded_or_empty(snapshot.queues)) {
    page->items.push_back(printer_help_card(queue, sender));
    page->items.push_back(space(12));
  }
  page->items.push_back(scanner_card(snapshot, sender));
  page->items.push_back(space(12));
  // Each printer card is followed by a 12 px gap. The whole page scrolls and is width-limited to
  // 920.
  return page_frame(scrollable(std::move(page)), 920);
}

}  // namespace pagora::screens
