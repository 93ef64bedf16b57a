// Printer discovery in its four states.
#include "support.h"

namespace pagora::screens_test {
namespace {

using printing::FoundPrinter;
using vimo_actions::ExecutionKind;

// Builds the discovery screen for each of four search results. For each one it checks the page
// outline from sketch, the progress bars, and what every button sends when pressed in on-screen
// order.
TEST(Discovery, FourStates) {
  struct Case {
    const char* name;
    // nullopt means no result has come in yet. An unexpected holds the search's own failure text,
    // and a vector holds the printers found, possibly none. These give the searching, failed,
    // none-found and found rows below.
    std::optional<screens::FoundPrinters> result;
    // Expected sketch output: one line per item of the page column, as item_line in support
    // renders it.
    std::vector<std::string> page;
    // Expected bars output: "label=moving" for a bar with no value and "label=value" otherwise.
    // Only the searching row has a bar.
    std::vector<std::string> bars;
    // Expected press_all output: id, label, execution kind and the described message, one entry
    // per button in the order the buttons are found.
    std::vector<Pressed> buttons;
  };
  const auto P = ExecutionKind::Perform;
  const Pressed back{"pagora.back", "Pagora", P, "ShowDashboard"};
  const Pressed add_address{"pagora.discover.address.add", "Add", P, "AddPrinterAddress (field)"};
  // upstairs has a location and bare has none, so the found row checks both the location and the
  // "-" that describe writes for a missing one.
  const FoundPrinter upstairs{"ipps://studio.local/ipp/print", "Studio printer", "Upstairs workspace"};
  const FoundPrinter bare{"ipp://10.0.0.7/ipp/print", "Office_laser-2", std::nullopt};
  // In the found row, each printer's Add id ends with the printer's name, spaces kept. Each
  // printer card is followed by a 12 px space, and the cards keep the order of the result.
  const std::vector<Case> table = {
      {"searching",
       std::nullopt,
       {"column Pagora", "space 20", "card Add by address", "space 20", "card Looking nearby"},
       {"Finding nearby printers=moving"},
       {back, add_address}},
      {"failed",
       screens::FoundPrinters(std::unexpected("avahi: timed out")),
       {"column Pagora", "space 20", "card Add by address", "space 20", "card Could not search right now", "space 12",
        "button Try again"},
       {},
       {back, add_address, {"pagora.discover.retry", "Try again", P, "FindPrinters"}}},
      {"none found",
       screens::FoundPrinters(std::vector<FoundPrinter>{}),
       {"column Pagora", "space 20", "card Add by address", "space 20", "card No printers found", "space 12",
        "button Search again"},
       {},
       {back, add_address, {"pagora.discover.retry", "Search again", P, "FindPrinters"}}},
      {"two found, in reported order",
       screens::FoundPrinters(std::vector{upstairs, bare}),
       {"column Pagora", "space 20", "card Add by address", "space 20", "card Studio printer", "space 12",
        "card Office_laser-2", "space 12"},
       {},
       {back,
        add_address,
        {"pagora.discover.add.Studio printer", "Add", P,
         "AddPrinter ipps://studio.local/ipp/print|Studio printer|Upstairs workspace"},
        {"pagora.discover.add.Office_laser-2", "Add", P, "AddPrinter ipp://10.0.0.7/ipp/print|Office_laser-2|-"}}},
  };
  // One outbox serves every row. press_all drains it before pressing, so messages left from one
  // row never count in the next.
  Outbox out;
  for (const auto& c : table) {
    // The second argument is an empty address search, so the address card is idle in every row.
    auto screen = screens::discovery_screen(c.result, {}, out.sender);
    EXPECT_EQ(sketch(*screen), c.page) << c.name;
    EXPECT_EQ(bars(*screen), c.bars) << c.name;
    // Every button is pressed, so this also proves each press sends exactly one message rather
    // than nothing or several.
    EXPECT_EQ(press_all(*screen, out), c.buttons) << c.name;
    EXPECT_TRUE(has_text(*screen, "Add a printer")) << c.name;
    EXPECT_TRUE(has_text(*screen, "Nearby printers appear automatically")) << c.name;
    // The search's own failure text is never shown.
    EXPECT_FALSE(has_text(*screen, "avahi: timed out")) << c.name;
  }
}

// Checks the texts inside each found-printer card. The printer's location is shown when it has
// one, and "Nearby" when it has none. The header Add button's look is checked too.
TEST(Discovery, EntryShowsLocationOrNearby) {
  Outbox out;
  auto screen = screens::discovery_screen(
      screens::FoundPrinters(std::vector<FoundPrinter>{{"ipp://a/ipp/print", "Studio printer", "Upstairs workspace"},
                                                       {"ipp://b/ipp/print", "Hall", std::nullopt}}),
      {}, out.sender);
  auto cards = vimo_ui::testing::find_all<vimo_ui::Card>(*screen);
  // The address card always comes first, then one card per found printer, so two printers give
  // three cards.
  ASSERT_EQ(cards.size(), 3u);
  cards.erase(cards.begin());  // the address card
  EXPECT_EQ(vimo_ui::testing::texts(*cards[0]),
            (std::vector<std::string>{"Studio printer", "Add", "Ready to add", "Upstairs workspace"}));
  EXPECT_EQ(vimo_ui::testing::texts(*cards[1]), (std::vector<std::string>{"Hall", "Add", "Ready to add", "Nearby"}));
  // Add sits in the card's header_action, not among its children, so it is fetched from there and
  // must be a Button.
  const auto* add = dynamic_cast<const vimo_ui::Button*>(cards[0]->header_action.get());
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->button_kind, vimo_ui::ButtonKind::Emphasised);
  EXPECT_EQ(add->icon, vimo_ui::IconRole::Add);
}

// The address card in each state of its asking: the field and Add are
// greyed while it runs, and what answered is shown with why it was not added.
TEST(Discovery, AddressCardSaysWhereTheAskingStands) {
  using screens::AddressSearch;
  // The last field is the driverless flag. everywhere copies laser, turns the flag on and drops
  // the location, so the being-added row shows "Prints without a driver" and no location line.
  const printing::ProbedPrinter laser{"ipp://10.0.0.9/ipp/print", "Office Laser 4000", "Second floor", false};
  printing::ProbedPrinter everywhere = laser;
  everywhere.driverless = true;
  everywhere.location.reset();
  struct Case {
    const char* name;
    AddressSearch::Failed failed;  // unused unless state is 3
    // 0 is idle, 1 Looking, 2 Found and 3 Failed; the loop below sets the search's state from this
    // number.
    int state;
    std::vector<std::string> texts;
    bool enabled;
  };
  // The lines every state begins with: the card title, the field label, its placeholder and the
  // Add label.
  const std::vector<std::string> head = {"Add by address", "Printer address", "printer.local or 192.168.1.20",
                                         "Add"};
  // Appends a row's own lines after head, so each row lists only what differs between states.
  const auto with = [&](std::vector<std::string> tail) {
    auto all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // A driver failure carries the probed printer, so its name, location and "Needs a driver" come
  // before the failure text. A no-answer failure carries no printer and shows only its text. The
  // field and Add are disabled only while looking or adding.
  const std::vector<Case> table = {
      {"idle",
       {},
       0,
       with({"For a printer that is not found nearby: its name, its IP address or its ipp:// address."}),
       true},
      {"looking", {}, 1, with({"Looking for the printer…"}), false},
      {"found, being added",
       {},
       2,
       with({"Office Laser 4000", "Prints without a driver", "Adding the printer"}),
       false},
      {"needs a driver",
       {"This printer needs a driver, which Pagora cannot install.", laser},
       3,
       with({"Office Laser 4000", "Second floor", "Needs a driver",
             "This printer needs a driver, which Pagora cannot install."}),
       true},
      {"no answer",
       {"No printer answered at 192.0.2.10. Check the address and that the printer is on.", std::nullopt},
       3,
       with({"No printer answered at 192.0.2.10. Check the address and that the printer is on."}),
       true},
  };
  Outbox out;
  for (const auto& c : table) {
    AddressSearch search;
    // The field holds text in every state, so each row's text list differs only by the state's own
    // lines.
    search.text->set("192.0.2.10");
    if (c.state == 1) search.state = AddressSearch::Looking{"192.0.2.10"};
    if (c.state == 2) search.state = AddressSearch::Found{everywhere};
    if (c.state == 3) search.state = c.failed;
    // With no nearby result the rest of the screen stays in its searching state, and only the
    // address card is checked.
    auto screen = screens::discovery_screen(std::nullopt, search, out.sender);
    const auto cards = vimo_ui::testing::find_all<vimo_ui::Card>(*screen);
    ASSERT_GE(cards.size(), 1u) << c.name;
    EXPECT_EQ(vimo_ui::testing::texts(*cards[0]), c.texts) << c.name;
    const auto fields = vimo_ui::testing::find_all<vimo_ui::TextInput>(*screen);
    ASSERT_EQ(fields.size(), 1u) << c.name;
    EXPECT_EQ(fields[0]->id, "pagora.discover.address");
    // The cells are compared, so the field must write into the very cell the search holds.
    EXPECT_EQ(fields[0]->cell, search.text) << "the field writes the search's own cell";
    EXPECT_EQ(fields[0]->enabled, c.enabled) << c.name;
    const auto adds = vimo_ui::testing::buttons_with_id(*screen, "pagora.discover.address.add");
    ASSERT_EQ(adds.size(), 1u) << c.name;
    EXPECT_EQ(adds[0]->enabled, c.enabled) << c.name;
    // Enter in the field sends what Add sends.
    ASSERT_TRUE(fields[0]->on_submit) << c.name;
    // Calling on_submit directly skips the enabled flag, so even the greyed rows send the
    // field-based message. describe renders an address-less AddPrinterAddress as "(field)".
    fields[0]->on_submit();
    EXPECT_EQ(out.drain(), std::vector<std::string>{"AddPrinterAddress (field)"}) << c.name;
  }
}

}  // namespace
}  // namespace pagora::screens_test
