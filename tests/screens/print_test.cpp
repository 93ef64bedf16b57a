// The print screen: its sections, the preview box in each state, the options
// bound to the root's cells, the printer choice and when "Print" is offered.
#include "printing/screen.h"
#include "support.h"

namespace pagora::screens_test {
namespace {

using vimo_ui::testing::find_all;

// Holds every input of the print screen, with defaults: two loaded printers, Studio chosen, a
// ready document and no preview. Each test changes what it needs and calls build again.
struct PrintScreen {
  ServiceSnapshot snapshot = loaded({printer("Office_laser-2"), printer("Studio")});
  // The card title is the file's base name, spaces kept.
  std::string path = "/home/mavo/Travel itinerary.pdf";
  print::Preview preview = print::PreviewUnavailable{};
  DocumentCheck check = DocumentCheck::Ready;
  std::optional<std::string> target = std::string("Studio");
  // copies and two_sided are the cells the session is given. Tests read them back to see what the
  // screen's controls wrote.
  vimo_ui::LocalState<double> copies = vimo_ui::local_state(1.0);
  vimo_ui::LocalState<bool> two_sided = vimo_ui::local_state(false);
  Outbox out;

  // Builds a new session from the fixture's current fields on every call, so a change made between
  // builds shows in the next screen.
  vimo_ui::WidgetPtr build() {
    print::PrintSession session;
    session.document_path = path;
    session.target = target;
    session.preview = preview;
    session.check = check;
    session.copies = copies;
    session.two_sided = two_sided;
    return print::print_screen({.snapshot = snapshot, .session = session, .document_path = path}, out.sender);
  }
};

// One line per widget. Spacers become "space N" or "flex", cards and buttons their title or label.
// Rows list their children inline, with each Container child shown as "[min W ...]" of its first
// child. Columns show their first text, and anything else its kind name.
std::string line(const vimo_ui::Widget& w) {
  if (auto* s = dynamic_cast<const vimo_ui::Spacer*>(&w)) {
    return s->height ? fmt::format("space {}", *s->height) : "flex";
  }
  if (auto* c = dynamic_cast<const vimo_ui::Card*>(&w)) return "card " + c->title.value_or("");
  if (auto* r = dynamic_cast<const vimo_ui::Row*>(&w)) {
    std::string out = r->wrap ? "wrapping row:" : "row:";
    for (const auto* item : r->children()) {
      if (auto* box = dynamic_cast<const vimo_ui::Container*>(item)) {
        // A Container without a min_width shows as "min 0". Only its first child is described.
        out += fmt::format(" [min {} {}]", box->min_width.value_or(0), line(*box->children().at(0)));
      } else {
        out += " " + line(*item);
      }
    }
    return out;
  }
  if (auto* b = dynamic_cast<const vimo_ui::Button*>(&w)) return "button " + b->label;
  if (w.kind() == vimo_ui::Kind::Column) {
    const auto all = vimo_ui::testing::texts(w);
    return "column " + (all.empty() ? std::string() : all.front());
  }
  return std::string(w.kind_name());
}

// The page column inside the 1120 px frame, and the column inside its
// scroll area, one line per item.
std::pair<std::vector<std::string>, std::vector<std::string>> outline(const vimo_ui::Widget& screen) {
  std::pair<std::vector<std::string>, std::vector<std::string>> out;
  const auto outer = screen.children();
  // Any shape other than three children with a Container in the middle records a failure and
  // returns two empty lists.
  const auto* frame = outer.size() == 3 ? dynamic_cast<const vimo_ui::Container*>(outer[1]) : nullptr;
  if (!frame) {
    ADD_FAILURE() << "not a page frame";
    return out;
  }
  EXPECT_EQ(frame->max_width, 1120);
  // The frame's first child is the page column. For its Scrollable item, the column inside that
  // item is flattened into the second list.
  for (const auto* item : frame->children().at(0)->children()) {
    out.first.push_back(line(*item));
    if (item->kind() == vimo_ui::Kind::Scrollable) {
      for (const auto* inner : item->children().at(0)->children()) out.second.push_back(line(*inner));
    }
  }
  return out;
}

TEST(PrintScreen, Sections) {
  PrintScreen s;
  // The page is a title column, the scroll area, a divider and a bottom row of flex space, Cancel
  // and Print. The scroll area holds one wrapping row of three cards, each at least 260 px wide.
  const auto [page, scrolled] = outline(*s.build());
  EXPECT_EQ(page, (std::vector<std::string>{"column Pagora", "space 16", "Scrollable", "space 8", "Divider", "space 12",
                                            "row: flex button Cancel button Print"}));
  EXPECT_EQ(scrolled, (std::vector<std::string>{
                          "wrapping row: [min 260 card Travel itinerary.pdf] [min 260 card Printing options] "
                          "[min 260 card Printer]",
                          "space 24"}));

  // Only the printers list counts: failed jobs and scanners do not concern this screen.
  s.snapshot = ServiceSnapshot{failed(), failed(), failed()};
  // With no target, Print is dropped from the bottom row.
  s.target.reset();
  const auto [page2, scrolled2] = outline(*s.build());
  EXPECT_EQ(page2.back(), "row: flex button Cancel");
  // Failed printers add items to the scroll area, the failure card and its 12 px space first. The
  // loaded empty list below leaves two items, against four here.
  ASSERT_EQ(scrolled2.size(), 4u);
  EXPECT_EQ(scrolled2[0], "card Printers couldn't be checked");
  EXPECT_EQ(scrolled2[1], "space 12");
  s.snapshot = ServiceSnapshot{std::vector<printing::PrinterQueue>{}, failed(), failed()};
  EXPECT_EQ(outline(*s.build()).second.size(), 2u);
}

// In place of "Ready to print", what stops the document; Print is shown
// but greyed until the document is checked fit to print.
TEST(PrintScreen, EachCheckSaysItsTextAndOnlyAReadyDocumentPrints) {
  // Each check with the lines that follow the card title and the preview box's two lines. Only
  // Ready has a second line.
  const std::vector<std::pair<DocumentCheck, std::vector<std::string>>> table = {
      {DocumentCheck::Ready, {"Ready to print", "The printer will render this document"}},
      {DocumentCheck::Checking, {"Checking the document…"}},
      {DocumentCheck::Empty, {"This file is empty."}},
      {DocumentCheck::Password, {"This PDF is protected by a password. Open it in a PDF viewer and print from there."}},
      {DocumentCheck::NoPrinting, {"This PDF does not allow printing."}},
      {DocumentCheck::Unsupported,
       {"Pagora cannot print this kind of file. Open it in its own app and print from there."}},
      {DocumentCheck::Unreadable, {"This file cannot be read."}},
      {DocumentCheck::NotAFile, {"This is not a file that can be printed."}},
      {DocumentCheck::Unchecked, {"The document could not be checked. Choose it again."}},
      {DocumentCheck::Changed, {"The document changed since it was previewed."}},
  };
  for (const auto& [check, lines] : table) {
    PrintScreen s;
    s.check = check;
    auto screen = s.build();
    const auto* card = find_all<vimo_ui::Card>(*screen).at(0);
    const auto all = vimo_ui::testing::texts(*card);
    // The card's title and the preview box's two lines come first.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 3, all.end()), lines) << lines.front();
    const auto print = vimo_ui::testing::buttons_with_id(*screen, "pagora.print.submit");
    ASSERT_EQ(print.size(), 1u);
    // Print is built in every state, but it is enabled only for Ready.
    EXPECT_EQ(print[0]->enabled, check == DocumentCheck::Ready) << lines.front();
  }
}

TEST(PrintScreen, PreviewBoxInEachState) {
  // Four bytes per pixel for a 30 by 40 image: 4800 bytes, all set to 9.
  const auto pixels = std::make_shared<const std::vector<std::uint8_t>>(4 * 30 * 40, std::uint8_t{9});
  struct Case {
    const char* name;
    print::Preview preview;
    int height;
    std::vector<std::string> texts;
  };
  // The box is 138 high while loading or unavailable, and 220 with an image. The 180 width holds
  // in every state.
  const std::vector<Case> table = {
      {"loading", print::PreviewLoading{}, 138, {"Preparing document preview"}},
      {"ready", print::PreviewImage{30, 40, pixels}, 220, {"Preview of Travel itinerary.pdf"}},
      {"unavailable", print::PreviewUnavailable{}, 138, {"Preview unavailable", "The original document is unchanged."}},
  };
  for (const auto& c : table) {
    PrintScreen s;
    s.preview = c.preview;
    auto screen = s.build();
    const auto* card = find_all<vimo_ui::Card>(*screen).at(0);
    ASSERT_EQ(card->title, "Travel itinerary.pdf") << c.name;
    const auto* box = find_all<vimo_ui::Container>(*card).at(0);
    EXPECT_EQ(box->fixed_width, 180) << c.name;
    EXPECT_EQ(box->min_height, c.height) << c.name;
    EXPECT_EQ(vimo_ui::testing::texts(*box), c.texts) << c.name;
    // The two lines under the box stay in every state.
    const auto all = vimo_ui::testing::texts(*card);
    // The check stays Ready by default, so these two lines do not change with the preview state.
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"Ready to print", "The printer will render this document"}))
        << c.name;
  }

  PrintScreen s;
  s.preview = print::PreviewImage{30, 40, pixels};
  auto screen = s.build();
  const auto images = find_all<vimo_ui::Image>(*screen);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->rgba, pixels);  // shared, not copied
  EXPECT_EQ(images[0]->width, 30u);
  EXPECT_EQ(images[0]->height, 40u);
  s.preview = print::PreviewLoading{};
  screen = s.build();
  ASSERT_EQ(find_all<vimo_ui::ProgressBar>(*screen).size(), 1u);
  // Loading shows one bar with no value, one that only moves.
  EXPECT_FALSE(find_all<vimo_ui::ProgressBar>(*screen)[0]->value.has_value());
  s.preview = print::PreviewUnavailable{};
  screen = s.build();
  ASSERT_EQ(find_all<vimo_ui::IconWidget>(*screen).size(), 1u);
  // Unavailable shows one icon, 42 px.
  EXPECT_EQ(find_all<vimo_ui::IconWidget>(*screen)[0]->size_px, 42);
}

TEST(PrintScreen, AFileNameThatIsNotTextIsTheSelectedDocument) {
  PrintScreen s;
  // A lone 0xff byte is not valid UTF-8, so the name cannot be shown as text.
  s.path = "/tmp/Rechnung\xff.pdf";
  // A 1 by 1 image (4 bytes) makes the screen build an Image, so its label can be checked too.
  s.preview = print::PreviewImage{1, 1, std::make_shared<const std::vector<std::uint8_t>>(4)};
  auto screen = s.build();
  EXPECT_EQ(find_all<vimo_ui::Card>(*screen).at(0)->title, "Selected document");
  EXPECT_EQ(find_all<vimo_ui::Image>(*screen).at(0)->label, "Preview of Selected document");
}

TEST(PrintScreen, OptionsAreBoundToTheRootsCells) {
  PrintScreen s;
  auto screen = s.build();
  const auto copies = find_all<vimo_ui::NumberInput>(*screen);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]->id, "pagora.print.copies");
  EXPECT_EQ(copies[0]->label, "Number of copies");
  EXPECT_EQ(copies[0]->minimum, 1);
  EXPECT_EQ(copies[0]->maximum, 99);
  EXPECT_EQ(copies[0]->step, 1);
  const auto toggles = find_all<vimo_ui::Toggle>(*screen);
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0]->label, "Print on both sides");
  // What the controls write, the root reads.
  copies[0]->cell->set(4.0);
  toggles[0]->cell->set(true);
  EXPECT_EQ(s.copies->get(), 4.0);
  EXPECT_TRUE(s.two_sided->get());
  const auto options = vimo_ui::testing::texts(*find_all<vimo_ui::Card>(*screen).at(1));
  // The range is shown as "1–99", and the toggle's label appears twice among the card's texts.
  EXPECT_EQ(options, (std::vector<std::string>{"Printing options", "Copies", "Number of copies", "1–99",
                                               "Print on both sides", "Print on both sides"}));
  // The field settles on the number the job carries.
  EXPECT_EQ(copies[0]->settled_value(100), 99);
  // Values are clamped to 1–99 and ties round to the even number: 100→99, 0→1, 2.5→2, 3.5→4. NaN
  // settles on 1.
  EXPECT_EQ(copies[0]->settled_value(0), 1);
  EXPECT_EQ(copies[0]->settled_value(2.5), 2);
  EXPECT_EQ(copies[0]->settled_value(3.5), 4);
  EXPECT_EQ(copies[0]->settled_value(std::nan("")), 1);
}

TEST(PrintScreen, PrinterChoice) {
  PrintScreen s;
  // The first queue stops accepting and the second is paused. Each state note is added in
  // parentheses after the display name.
  s.snapshot.queues->at(0).accepting = false;
  s.snapshot.queues->at(1).state = PrinterState::Paused;
  auto screen = s.build();
  const auto choices = find_all<vimo_ui::Dropdown>(*screen);
  ASSERT_EQ(choices.size(), 1u);
  const auto* choice = choices[0];
  EXPECT_EQ(choice->id, "pagora.print.printer");
  EXPECT_EQ(choice->label, "Printer");
  EXPECT_EQ(choice->placeholder, "Choose a printer");
  std::vector<std::string> options;
  // Each option's value is the raw queue name and its label the display name, so the sent message
  // carries the raw name.
  for (const auto& o : choice->options) options.push_back(o.value + " = " + o.label);
  EXPECT_EQ(options, (std::vector<std::string>{"Office_laser-2 = Office laser 2 (Not accepting new documents)",
                                               "Studio = Studio (Paused)"}));
  EXPECT_EQ(choice->selected, "Studio");
  // find_all gives const pointers, so const_cast is needed to call choose, which sends
  // ChoosePrintPrinter with the option's value.
  const_cast<vimo_ui::Dropdown*>(choice)->choose("Office_laser-2");
  EXPECT_EQ(s.out.drain(), (std::vector<std::string>{"ChoosePrintPrinter Office_laser-2"}));
  EXPECT_TRUE(vimo_ui::testing::has_text(*screen, "Choose where to send this document."));

  // With no printers and no target, the dropdown is still built, but empty and with nothing
  // selected.
  s.snapshot = loaded();
  s.target.reset();
  screen = s.build();
  EXPECT_TRUE(find_all<vimo_ui::Dropdown>(*screen).at(0)->options.empty());
  EXPECT_FALSE(find_all<vimo_ui::Dropdown>(*screen).at(0)->selected.has_value());
}

TEST(PrintScreen, PrintIsOfferedOnlyWithAPrinterChosen) {
  using vimo_actions::ExecutionKind;
  PrintScreen s;
  auto screen = s.build();
  const std::vector<Pressed> with_target = {
      {"pagora.back", "Pagora", ExecutionKind::Perform, "ShowDashboard"},
      {"pagora.print.cancel", "Cancel", ExecutionKind::Perform, "ClosePrintDocument"},
      {"pagora.print.submit", "Print", ExecutionKind::Perform, "PrintDocument"},
  };
  EXPECT_EQ(press_all(*screen, s.out), with_target);
  s.target.reset();
  screen = s.build();
  // Without a target, Print is not built at all. A not-ready check, by contrast, keeps it and
  // greys it.
  EXPECT_EQ(press_all(*screen, s.out), std::vector<Pressed>(with_target.begin(), with_target.end() - 1));
}

}  // namespace
}  // namespace pagora::screens_test
