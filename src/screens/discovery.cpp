// Printer discovery: searching, failed, found, or nothing found.
#include <fmt/format.h>

#include "screens/screens.h"

#include "os_actions/printer_address.h"

namespace pagora::screens {

using namespace vimo_ui;

namespace {

using os_actions::printing::FoundPrinter;

// The printer name goes into the control id unchanged, so two printers reported under the same
// name share an id.
WidgetPtr found_entry(const FoundPrinter& printer, const MessageSender& sender) {
  // The name is shown and used in the control id exactly as reported.
  auto add = emphasised_button(IconRole::Add, fmt::format("pagora.discover.add.{}", printer.name), "Add", sender,
                               msg::AddPrinter{printer}, ExecutionKind::Perform);
  // value_or covers only a missing location; an empty location string is shown as it is, whereas
  // probed_lines skips it.
  auto content =
      row(icon(IconRole::Printer, 34), column(body("Ready to add"), secondary(printer.location.value_or("Nearby"))));
  return titled_card(printer.name, std::move(add), std::move(content));
}

// What answered at the address: its name, where it is, and whether it
// prints without a driver.
WidgetPtr probed_lines(const os_actions::printing::ProbedPrinter& printer) {
  auto lines = column(body(printer.make_and_model));
  // Both a missing location and an empty one add no line.
  if (printer.location && !printer.location->empty()) lines->items.push_back(secondary(*printer.location));
  lines->items.push_back(secondary(printer.driverless ? "Prints without a driver" : "Needs a driver"));
  return row(icon(IconRole::Printer, 34), std::move(lines));
}

WidgetPtr address_card(const AddressSearch& search, const MessageSender& sender) {
  // Found counts as busy too, because in that state the printer is already being added. Both
  // states disable the field and the Add button so that no second request starts.
  const bool looking = std::holds_alternative<AddressSearch::Looking>(search.state) ||
                       std::holds_alternative<AddressSearch::Found>(search.state);
  auto field = std::make_unique<TextInput>();
  field->id = "pagora.discover.address";
  field->label = "Printer address";
  field->placeholder = "printer.local or 192.168.1.20";
  field->cell = search.text;
  field->max_length = os_actions::printing::kMaxAddressLength;
  field->enabled = !looking;
  // Pressing Enter in the field and pressing Add send the same AddPrinterAddress message.
  field->on_submit = sends(sender, msg::AddPrinterAddress{});
  auto add = emphasised_button(IconRole::Add, "pagora.discover.address.add", "Add", sender, msg::AddPrinterAddress{},
                               ExecutionKind::Perform);
  add->enabled = !looking;
  auto content = column(row(std::move(field), std::move(add), flex_space()), space(10));
  // if constexpr picks one branch per alternative at compile time. The final else takes every
  // remaining alternative, and the code requires each of them to have a text and an optional
  // printer.
  std::visit(
      [&](const auto& state) {
        using S = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<S, AddressSearch::Idle>) {
          content->items.push_back(
              secondary("For a printer that is not found nearby: its name, its IP address or its ipp:// address."));
        } else if constexpr (std::is_same_v<S, AddressSearch::Looking>) {
          // Passing std::nullopt as the fraction gives an indeterminate bar, because the search
          // has no measurable progress.
          content->items.push_back(progress_bar(std::nullopt, "Looking for the printer…"));
        } else if constexpr (std::is_same_v<S, AddressSearch::Found>) {
          content->items.push_back(probed_lines(state.printer));
          content->items.push_back(space(8));
          content->items.push_back(progress_bar(std::nullopt, "Adding the printer"));
        } else {
          // When the remaining state still holds what answered at the address, its details are
          // shown above the message.
          if (state.printer) {
            content->items.push_back(probed_lines(*state.printer));
            content->items.push_back(space(8));
          }
          content->items.push_back(body(state.text));
        }
      },
      search.state);
  return titled_card("Add by address", nullptr, std::move(content));
}

}  // namespace

// result has four cases. No value means the search is still running. A value that tests false
// means the search failed. An empty list means nothing was found, and any other list is shown one
// card per printer.
WidgetPtr discovery_screen(const std::optional<FoundPrinters>& result, const AddressSearch& address,
                           const MessageSender& sender) {
  auto page = column(back_bar("Add a printer", "Nearby printers appear automatically", sender), space(20),
                     address_card(address, sender), space(20));
  if (!result) {
    page->items.push_back(
        titled_card("Looking nearby", nullptr, progress_bar(std::nullopt, "Finding nearby printers")));
  } else if (!*result) {
    // The reason is not shown: it is service wording, not advice.
    page->items.push_back(
        titled_card("Could not search right now", nullptr, body("Check your network connection and try again.")));
    page->items.push_back(space(12));
    page->items.push_back(
        action_button("pagora.discover.retry", "Try again", sender, msg::FindPrinters{}, ExecutionKind::Perform));
  } else if ((*result)->empty()) {
    page->items.push_back(
        titled_card("No printers found", nullptr,
                    body("Make sure the printer is awake and connected to the same network, then search again.")));
    page->items.push_back(space(12));
    page->items.push_back(
        action_button("pagora.discover.retry", "Search again", sender, msg::FindPrinters{}, ExecutionKind::Perform));
  } else {
    // There is no cap here, so every found printer gets a card followed by a 12 px gap.
    for (const auto& printer : **result) {
      page->items.push_back(found_entry(printer, sender));
      page->items.push_back(space(12));
    }
  }
  // This screen uses a 1120 px width limit, wider than the 920 used by the other screens.
  return page_frame(scrollable(std::move(page)), 1120);
}

}  // namespace pagora::screens
