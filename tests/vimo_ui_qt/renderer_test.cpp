// The renderer against real Qt widgets (offscreen): what a rebuild keeps,
// what it drops, and how controls and their cells meet.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "screen_window.h"
#include "vimo_ui/qt/flow_layout.h"
#include "vimo_ui/qt/number_field.h"
#include "vimo_ui/qt/renderer.h"
#include "vimo_ui/qt/views.h"
#include "vimo_ui/widgets.h"

namespace {

using namespace vimo_ui;
using vimo_ui::qt::Renderer;

// Every Qt widget below the window, in a stable order.
std::vector<QWidget*> all_widgets(QWidget* root) {
  // findChildren lists every descendant; comparing the lists before and after a rebuild shows
  // whether any Qt widget was replaced.
  const QList<QWidget*> list = root->findChildren<QWidget*>();
  return {list.begin(), list.end()};
}

// A number field for 1 to 99, bound to a cell the caller keeps, so the test can read and write the
// value directly.
std::unique_ptr<NumberInput> number_field(std::string id, LocalState<double> cell) {
  auto f = std::make_unique<NumberInput>();
  f->id = std::move(id);
  f->label = "Copies";
  f->cell = std::move(cell);
  f->minimum = 1;
  f->maximum = 99;
  return f;
}

// A scrolling page: a tall list of texts, a number field, and buttons.
WidgetPtr long_page(const std::string& title, LocalState<double> copies, const std::string& note = "The end") {
  // Heading and space, then 40 lines each followed by a space (indices 2 to 81), so the number
  // field is item 82, the button row 83 and the note 84; the path {0, 0, 84} below goes column,
  // scrollable, list, note.
  auto list = column(heading(title, 28), space(14));
  for (int i = 0; i < 40; ++i) {
    list->items.push_back(body("Line " + std::to_string(i)));
    list->items.push_back(space(8));
  }
  list->items.push_back(number_field("copies", std::move(copies)));
  list->items.push_back(row(button(ButtonKind::Action, "a", "First"), button(ButtonKind::Action, "b", "Second")));
  list->items.push_back(body(note));
  return column(scrollable(std::move(list)));
}

// The long page holds one scrollable, so the first QScrollArea found is its area.
QScrollArea* first_scroll_area(QWidget* root) { return root->findChild<QScrollArea*>(); }

TEST(Reconcile, RebuildWithSameShapeKeepsWidgetsFocusAndScroll) {
  auto copies = local_state(2.0);
  Screen screen;
  auto first = long_page("Queue", copies);
  screen.show(*first);

  const std::vector<QWidget*> before = all_widgets(screen.window.get());
  // widget_for_control gives the control's outer widget; the NumberField sits inside it.
  auto* spin = screen.renderer.widget_for_control("copies")->findChild<qt::NumberField*>();
  ASSERT_NE(spin, nullptr);
  spin->setFocus();
  auto* area = first_scroll_area(screen.window.get());
  ASSERT_NE(area, nullptr);
  area->verticalScrollBar()->setValue(300);
  ASSERT_EQ(area->verticalScrollBar()->value(), 300);
  // Half-typed: the user cleared the field and has not typed the new number yet.
  QLineEdit* edit = spin->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  // Select all plus Backspace leaves the edit empty, a text that is not a number.
  QTest::keyClick(edit, Qt::Key_Backspace);
  ASSERT_EQ(edit->text(), "");

  // A new tree of the same page, same shape, one text changed.
  auto second = long_page("Queue", copies, "Updated");
  first.reset();  // the renderer must not need the old tree
  screen.show(*second);

  // Same shape means every node was matched: nothing created or dropped, and the widget list is
  // the same objects in the same order, which is why focus, scroll and the empty edit all survive.
  EXPECT_EQ(screen.renderer.last_stats().created, 0u);
  EXPECT_EQ(screen.renderer.last_stats().dropped, 0u);
  EXPECT_EQ(all_widgets(screen.window.get()), before);
  EXPECT_EQ(QApplication::focusWidget(), spin);
  EXPECT_EQ(area->verticalScrollBar()->value(), 300);
  EXPECT_EQ(edit->text(), "");
  // The cell holds what the field shows: no number.
  EXPECT_TRUE(std::isnan(copies->get()));
  // One key writes the cell at once, with no rebuild in between.
  QTest::keyClicks(edit, "7");
  EXPECT_EQ(copies->get(), 7.0);
  auto* note = qobject_cast<QLabel*>(screen.renderer.widget_at(std::vector<std::size_t>{0, 0, 84}));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text(), "Updated");
}

TEST(Reconcile, ControlThatDisappearsIsDroppedAndTheRestKept) {
  Screen screen;
  auto tree = row(button(ButtonKind::Action, "a", "A"), button(ButtonKind::Action, "b", "B"),
                  button(ButtonKind::Action, "c", "C"));
  screen.show(*tree);
  // A QPointer turns null when its widget is deleted, which is how the drop of b is seen below.
  QPointer<QWidget> a = screen.renderer.widget_for_control("a");
  QPointer<QWidget> b = screen.renderer.widget_for_control("b");
  QPointer<QWidget> c = screen.renderer.widget_for_control("c");
  ASSERT_TRUE(a && b && c);
  c->setFocus();

  // c moves from position 2 to 1 but keeps its widget, since controls are matched by id.
  auto without_b = row(button(ButtonKind::Action, "a", "A"), button(ButtonKind::Action, "c", "C"));
  screen.show(*without_b);

  EXPECT_TRUE(b.isNull()) << "the dropped control's Qt widget is deleted";
  EXPECT_EQ(screen.renderer.widget_for_control("b"), nullptr);
  EXPECT_EQ(screen.renderer.widget_for_control("a"), a.data());
  EXPECT_EQ(screen.renderer.widget_for_control("c"), c.data());
  // Focus stays on c because its widget was kept.
  EXPECT_EQ(QApplication::focusWidget(), c.data());
  EXPECT_EQ(screen.renderer.last_stats().dropped, 1u);
  EXPECT_EQ(screen.renderer.last_stats().created, 0u);
  // Still laid out left to right in the new order.
  EXPECT_LT(a->geometry().right(), c->geometry().left());
}

TEST(Reconcile, ControlsFollowTheirIdWhenSomethingAppearsBeforeThem) {
  auto copies = local_state(3.0);
  Screen screen;
  auto before = column(body("Choose"), number_field("copies", copies), button(ButtonKind::Action, "go", "Go"));
  screen.show(*before);
  QPointer<QWidget> field = screen.renderer.widget_for_control("copies");
  QPointer<QWidget> go = screen.renderer.widget_for_control("go");

  // The banner pushes every item down one place; copies and go keep their widgets because they are
  // matched by id.
  auto after = column(banner(Tone::Warning, "Check the paper", std::nullopt), body("Choose"),
                      number_field("copies", copies), button(ButtonKind::Action, "go", "Go"));
  screen.show(*after);
  EXPECT_EQ(screen.renderer.widget_for_control("copies"), field.data());
  EXPECT_EQ(screen.renderer.widget_for_control("go"), go.data());
  EXPECT_EQ(screen.renderer.last_stats().created, 1u) << "only the banner is new";
  EXPECT_EQ(screen.renderer.last_stats().dropped, 0u);
  // The banner is laid out above the rest.
  EXPECT_LT(screen.renderer.widget_at(std::vector<std::size_t>{0})->geometry().bottom(), field->geometry().top());
}

TEST(Reconcile, KindChangeAtAPositionReplacesTheWidget) {
  Screen screen;
  auto text_first = column(body("Loading"), body("Below"));
  screen.show(*text_first);
  QPointer<QWidget> below = screen.renderer.widget_at(std::vector<std::size_t>{1});
  // Position 0 changes kind from text to progress bar, so that widget is replaced, while position
  // 1 keeps its label.
  auto bar_first = column(progress_bar(0.5, "Progress"), body("Below"));
  screen.show(*bar_first);
  EXPECT_NE(dynamic_cast<qt::ProgressView*>(screen.renderer.widget_at(std::vector<std::size_t>{0})), nullptr);
  EXPECT_EQ(screen.renderer.widget_at(std::vector<std::size_t>{1}), below.data());
}

TEST(Reconcile, ReplacedHeaderActionIsShownInTheCardsTitleRow) {
  Screen screen(520, 400);
  // All three kinds run in one Screen, so each pass also swaps the header action's kind on the
  // same card.
  for (const ButtonKind kind : {ButtonKind::Action, ButtonKind::Plain, ButtonKind::Icon}) {
    auto tree = column(titled_card("Studio printer", button(kind, "open", "Open"), body("Ready")));
    screen.show(*tree);
    QWidget* card = screen.renderer.widget_at(std::vector<std::size_t>{0});
    QWidget* open = screen.renderer.widget_for_control("open");
    ASSERT_TRUE(card && open);
    EXPECT_TRUE(open->isVisible()) << button_kind_name(kind);
    // The action is a direct child of the card, not of its body.
    EXPECT_EQ(open->parentWidget(), card);
    auto* ready = screen.renderer.widget_at(std::vector<std::size_t>{0, 1});
    ASSERT_NE(ready, nullptr);
    // Beside the title, above the body.
    EXPECT_LT(open->geometry().bottom(), ready->geometry().top()) << button_kind_name(kind);
    // In the card's right half: the action sits at the far end of the title row.
    EXPECT_GT(open->x(), card->width() / 2) << button_kind_name(kind);
  }
}

TEST(Reconcile, PressRunsTheActionOfTheLatestTree) {
  Screen screen;
  std::vector<std::string> pressed;
  // The lambdas capture pressed by reference; it outlives both trees.
  auto first = column(button(ButtonKind::Action, "go", "Go", [&] { pressed.push_back("first"); }));
  screen.show(*first);
  auto* go = qobject_cast<QPushButton*>(screen.renderer.widget_for_control("go"));
  ASSERT_NE(go, nullptr);
  QTest::mouseClick(go, Qt::LeftButton);
  auto second = column(button(ButtonKind::Action, "go", "Go", [&] { pressed.push_back("second"); }));
  // The first tree is gone before the rebuild, so the kept button must run the second tree's
  // action.
  first.reset();
  screen.show(*second);
  ASSERT_EQ(screen.renderer.widget_for_control("go"), go);
  QTest::mouseClick(go, Qt::LeftButton);
  QTest::mouseClick(go, Qt::LeftButton);
  EXPECT_EQ(pressed, (std::vector<std::string>{"first", "second", "second"}));
  // Each of the three clicks counts as one input on the screen.
  EXPECT_EQ(screen.inputs, 3);

  // A button without message does nothing when pressed.
  auto plain = column(button(ButtonKind::Plain, "go", "Go"));
  screen.show(*plain);
  auto* plain_button = qobject_cast<QPushButton*>(screen.renderer.widget_for_control("go"));
  ASSERT_NE(plain_button, nullptr);
  QTest::mouseClick(plain_button, Qt::LeftButton);
  // A press with no action adds nothing: pressed still has three entries.
  EXPECT_EQ(pressed.size(), 3u);
}

TEST(BoundCells, TypingWritesTheCellAndCellWritesUpdateTheField) {
  auto copies = local_state(1.0);
  Screen screen;
  auto tree = column(number_field("copies", copies));
  screen.show(*tree);
  auto* spin = screen.renderer.widget_for_control("copies")->findChild<qt::NumberField*>();
  ASSERT_NE(spin, nullptr);
  // The first render shows the cell's value 1.
  EXPECT_EQ(spin->typed_value(), 1.0);

  spin->setFocus();
  // Selecting all first, so typing 12 replaces the 1 instead of adding to it.
  spin->selectAll();
  QTest::keyClicks(spin, "12");
  EXPECT_EQ(copies->get(), 12.0);
  EXPECT_GE(screen.inputs, 1);

  // Rebuilt around the same cell, the field keeps what the user typed.
  auto again = column(number_field("copies", copies));
  screen.show(*again);
  // The edit keeps the text as typed; the rebuild does not reformat it.
  EXPECT_EQ(spin->findChild<QLineEdit*>()->text(), "12");

  // A write from elsewhere reaches the field at the next render.
  copies->set(5.0);
  screen.show(*again);
  // Rendering the same tree again after the write shows 5.
  EXPECT_EQ(spin->typed_value(), 5.0);

  // A different cell in the same place shows that cell's value.
  auto other = local_state(7.0);
  auto swapped = column(number_field("copies", other));
  // Same id and place, new cell: the field rebinds, so Up steps other from 7 to 8 and leaves
  // copies at 5.
  screen.show(*swapped);
  EXPECT_EQ(spin->typed_value(), 7.0);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(other->get(), 8.0);
  EXPECT_EQ(copies->get(), 5.0);
}

TEST(BoundCells, RefusedWriteLeavesTheFieldShowingTheCell) {
  bool allow = true;
  // The wake handle's callback decides whether a write is taken; set to false below, it refuses
  // the next write.
  auto copies = local_state(4.0, WakeHandle([&] { return allow; }));
  Screen screen;
  auto tree = column(number_field("copies", copies));
  screen.show(*tree);
  auto* spin = screen.renderer.widget_for_control("copies")->findChild<qt::NumberField*>();
  allow = false;
  // Up would write 5; the write is refused, the cell stays 4 and the field goes back to showing 4.
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(copies->get(), 4.0);
  EXPECT_EQ(spin->typed_value(), 4.0);
}

TEST(BoundCells, ToggleAndSegmentsWriteTheirCells) {
  auto two_sided = local_state(false);
  // The cell holds the selected segment's index: 0 is '150', 1 is '300', 2 is '600'.
  auto resolution = local_state<std::uint32_t>(0);
  auto toggle = [&] {
    auto t = std::make_unique<Toggle>();
    t->id = "two_sided";
    t->label = "Both sides";
    t->cell = two_sided;
    return t;
  };
  auto segments = [&] {
    auto g = std::make_unique<ToggleGroup>();
    g->control_id = "resolution";
    g->labels = {"150", "300", "600"};
    g->cell = resolution;
    return g;
  };
  Screen screen;
  auto tree = column(toggle(), segments());
  screen.show(*tree);
  auto* check = qobject_cast<QCheckBox*>(screen.renderer.widget_for_control("two_sided"));
  auto* group_box = screen.renderer.widget_for_control("resolution");
  ASSERT_TRUE(check && group_box);
  // The three segment buttons, found in label order.
  auto buttons = group_box->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 3);
  // Index 0 in the cell checks the first segment.
  EXPECT_TRUE(buttons[0]->isChecked());

  QTest::mouseClick(check, Qt::LeftButton);
  EXPECT_TRUE(two_sided->get());
  QTest::mouseClick(buttons[2], Qt::LeftButton);
  EXPECT_EQ(resolution->get(), 2u);

  // Writes from elsewhere show at the next render: the check clears, segment 1 is checked and
  // segment 2 unchecked.
  two_sided->set(false);
  resolution->set(1);
  auto again = column(toggle(), segments());
  screen.show(*again);
  EXPECT_FALSE(check->isChecked());
  EXPECT_TRUE(buttons[1]->isChecked());
  EXPECT_FALSE(buttons[2]->isChecked());

  // An index naming no segment selects none.
  resolution->set(9);
  screen.show(*again);
  for (auto* b : buttons) EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
}

std::unique_ptr<Dropdown> paper_dropdown(std::vector<std::string>* changes, std::optional<std::string> selected) {
  auto d = std::make_unique<Dropdown>();
  d->id = "paper";
  d->label = "Paper";
  d->placeholder = "Choose";
  // Three options as value and label; index 1 is 'letter'.
  d->options = {{"a4", "A4"}, {"letter", "Letter"}, {"a5", "A5"}};
  d->selected = std::move(selected);
  // Each change reported is appended, so the vector shows exactly which choices were passed on.
  d->on_change = [changes](const std::string& v) { changes->push_back(v); };
  return d;
}

TEST(Dropdown, UserChoiceCallsOnChangeAndRendersDoNot) {
  std::vector<std::string> changes;
  Screen screen;
  auto tree = column(paper_dropdown(&changes, "a4"));
  screen.show(*tree);
  auto* combo = screen.renderer.widget_for_control("paper")->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), "A4");

  combo->setFocus();
  // Down from A4 moves to index 1 and reports 'letter' once.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(changes, std::vector<std::string>{"letter"});
  // Choosing the option already chosen is no change.
  emit combo->activated(1);
  EXPECT_EQ(changes, std::vector<std::string>{"letter"});

  // The program's answer selects another value: shown, and not reported back.
  auto rebuilt = column(paper_dropdown(&changes, "a5"));
  // A render choosing a5 changes the combo without calling on_change: still one change.
  screen.show(*rebuilt);
  EXPECT_EQ(combo->currentText(), "A5");
  EXPECT_EQ(changes.size(), 1u);

  // No selection shows the placeholder.
  auto none = column(paper_dropdown(&changes, std::nullopt));
  screen.show(*none);
  // No selection sets the index to -1, and the combo then shows its placeholder.
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(combo->placeholderText(), "Choose");
}

TEST(Dropdown, OpenPopupSurvivesARebuild) {
  std::vector<std::string> changes;
  Screen screen;
  auto tree = column(paper_dropdown(&changes, "a4"), body("Status: idle"));
  screen.show(*tree);
  auto* combo = screen.renderer.widget_for_control("paper")->findChild<QComboBox*>();
  combo->showPopup();
  // Processing events lets the popup actually show before the check.
  Screen::settle();
  ASSERT_TRUE(combo->view()->isVisible());
  auto rebuilt = column(paper_dropdown(&changes, "a4"), body("Status: printing"));
  // The rebuild changes the status text beside the combo but leaves the popup open.
  screen.show(*rebuilt);
  EXPECT_TRUE(combo->view()->isVisible());
  combo->hidePopup();
}

TEST(Layout, WrappingRowFlowsOntoLinesWithoutClipping) {
  Screen screen(520, 400);
  auto buttons = row();
  // Six icon buttons with long labels: more than 520 px can hold on one line.
  for (const char* label : {"Print a document", "Add printer", "Find printers", "Check devices", "See all", "Refresh"})
    buttons->items.push_back(
        button(ButtonKind::Icon, label, label, {}, vimo_actions::ExecutionKind::Perform, IconRole::Add));
  buttons->wrap = true;
  auto tree = column(std::move(buttons));
  screen.show(*tree);
  std::set<int> rows;
  for (auto* b : screen.window->findChildren<QPushButton*>()) {
    const QRect g(b->mapTo(screen.window.get(), QPoint(0, 0)), b->size());
    // No button may reach past the window's right edge.
    EXPECT_LE(g.right(), 520) << b->text().toStdString();
    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is clipped";
    // Every button is 44 px high, wherever its line falls.
    EXPECT_EQ(b->height(), 44);
    rows.insert(g.top());
  }
  // At least two distinct tops mean the row wrapped onto a second line.
  EXPECT_GE(rows.size(), 2u);
}

// An A4 page picture, as the print screen's preview shows it.
WidgetPtr a4_picture() {
  // 210 by 297 pixels at 4 bytes each, all set to 200: a buffer of exactly the size the image
  // needs.
  auto picture = std::make_unique<Image>();
  picture->width = 210;
  picture->height = 297;
  picture->rgba = std::make_shared<const std::vector<std::uint8_t>>(std::size_t{210} * 297 * 4, std::uint8_t{200});
  picture->label = "Preview";
  return picture;
}

TEST(Layout, CardsInAWrappingRowLineUpAtTheTopAtTheirOwnHeight) {
  Screen screen(1100, 700);
  auto at_least = [](WidgetPtr card) {
    auto c = container(std::move(card));
    // With a minimum of 260 px each, both cards fit on one line of the 1100 px window.
    c->min_width = 260;
    return c;
  };
  auto preview = container(a4_picture());
  // A fixed width of 180 and a minimum height of 220 for the picture's box.
  preview->fixed_width = 180;
  preview->min_height = 220;
  auto tall = titled_card("Document", nullptr, column(std::move(preview), space(10), body("Ready to print")));
  auto short_card = titled_card("Printing options", nullptr, body("Copies"));
  auto cards = row(at_least(std::move(tall)), at_least(std::move(short_card)));
  cards->wrap = true;
  auto tree = column(std::move(cards));
  screen.show(*tree);

  // The painted views have no meta-object of their own: found by their C++ type.
  std::vector<qt::Surface*> found;
  qt::ImageView* image = nullptr;
  for (auto* w : screen.window->findChildren<QWidget*>()) {
    // Cards are Surface widgets with the Card look; the picture is the only ImageView.
    if (auto* s = dynamic_cast<qt::Surface*>(w); s && s->look() == qt::Surface::Look::Card) found.push_back(s);
    if (auto* i = dynamic_cast<qt::ImageView*>(w)) image = i;
  }
  ASSERT_EQ(found.size(), 2u);
  const QPoint a = found[0]->mapTo(screen.window.get(), QPoint(0, 0));
  const QPoint b = found[1]->mapTo(screen.window.get(), QPoint(0, 0));
  // Same top edge: the wrapping row aligns its cards at the top.
  EXPECT_EQ(a.y(), b.y());
  // Each card is as tall as its own height for its width, so the two differ instead of both
  // stretching to the taller one.
  for (auto* card : found) EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
  EXPECT_NE(found[0]->height(), found[1]->height());

  // The picture fits its 180 x 220 box, keeping the page's proportions.
  ASSERT_NE(image, nullptr);
  // At 297:210, a width of 180 would need about 255 px of height, so height limits it: about 220
  // high and 156 wide.
  EXPECT_LE(image->height(), 220);
  EXPECT_LE(image->width(), 180);
  // The box takes its minimum height, 220.
  EXPECT_EQ(image->parentWidget()->height(), 220);
}

TEST(Layout, AFieldsLabelIsItsNameWhereTheScreenAlreadyShowsText) {
  Screen screen(900, 500);
  auto field = [](std::string label) {
    auto f = std::make_unique<NumberInput>();
    f->id = label;
    f->label = std::move(label);
    f->cell = local_state(1.0);
    return f;
  };
  auto printer = std::make_unique<Dropdown>();
  printer->id = "printer";
  printer->label = "Printer";
  printer->options = {{"a", "Office"}};
  auto sides = std::make_unique<Toggle>();
  sides->id = "sides";
  sides->label = "Print on both sides";
  sides->cell = local_state(false);
  // Three controls have their caption's text shown elsewhere: two by a body text beside them in
  // their row, the dropdown by its card's title. Only the last field has nothing beside it.
  auto tree = column(row(body("Copies"), flex_space(), field("Number of copies")),
                     row(body("Print on both sides"), flex_space(), std::move(sides)),
                     titled_card("Printer", nullptr, std::move(printer)), field("Pages per sheet"));
  screen.show(*tree);

  std::set<std::string> visible;
  for (auto* l : screen.window->findChildren<QLabel*>())
    if (l->isVisible()) visible.insert(l->text().toStdString());
  for (auto* c : screen.window->findChildren<QCheckBox*>())
    if (!c->text().isEmpty()) visible.insert(c->text().toStdString());
  // Each text once; the field with no text of the screen beside it keeps its caption.
  EXPECT_EQ(visible, (std::set<std::string>{"Copies", "Print on both sides", "Printer", "Pages per sheet"}));
  // The field's caption is not among the visible texts, yet it is still found by its id.
  auto* copies = screen.renderer.widget_for_control("Number of copies")->findChild<qt::NumberField*>();
  ASSERT_NE(copies, nullptr);
  // The caption that is not shown still names the field for accessibility and as its tool tip.
  EXPECT_EQ(copies->accessibleName(), "Number of copies");
  EXPECT_EQ(copies->toolTip(), "Number of copies");
  auto* check = screen.window->findChild<QCheckBox*>();
  EXPECT_EQ(check->accessibleName(), "Print on both sides");
  EXPECT_EQ(screen.window->findChild<QComboBox*>()->accessibleName(), "Printer");
}

TEST(Layout, CardGridFitsAsManyColumnsAsTheWidthAllows) {
  struct Case {
    int width;
    std::size_t columns;
  };
  // With cards 330 wide, 1100 px gives 3 columns, 700 gives 2 and 520 gives 1; five cards then
  // take that many distinct x positions.
  for (const Case c : {Case{1100, 3}, Case{700, 2}, Case{520, 1}}) {
    Screen screen(c.width, 600);
    auto grid = std::make_unique<CardGrid>();
    for (int i = 0; i < 5; ++i) grid->items.push_back(plain_card(body("Job " + std::to_string(i))));
    auto tree = column(std::move(grid));
    screen.show(*tree);
    std::set<int> xs;
    for (int i = 0; i < 5; ++i) {
      QWidget* card = screen.renderer.widget_at(std::vector<std::size_t>{0, static_cast<std::size_t>(i)});
      ASSERT_NE(card, nullptr);
      xs.insert(card->x());
      // Every card keeps its 330 px width; the grid changes the column count, not the card width.
      EXPECT_EQ(card->width(), 330) << "width " << c.width;
    }
    EXPECT_EQ(xs.size(), c.columns) << "width " << c.width;
  }
}

TEST(Layout, LongTextWrapsInsteadOfClipping) {
  Screen screen(520, 400);
  const std::string text(60, 'x');
  std::string words;
  // Thirty numbered words make a line far wider than 520 px, so the label has to wrap.
  for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
  auto tree = column(body(words));
  screen.show(*tree);
  auto* label = qobject_cast<QLabel*>(screen.renderer.widget_at(std::vector<std::size_t>{0}));
  ASSERT_NE(label, nullptr);
  EXPECT_LE(label->width(), 520);
  // More than two font lines high means the text runs over several lines.
  EXPECT_GT(label->height(), 2 * label->fontMetrics().height()) << "several lines";
  // At least its height for its width, so no wrapped line is cut off at the bottom.
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST(Layout, PageFrameCentresAWidthLimitedContainer) {
  Screen screen(1280, 600);
  auto limited = container(column(body("Content")));
  limited->max_width = 920;
  auto tree = row(flex_space(), std::move(limited), flex_space());
  screen.show(*tree);
  // Index 1 is the limited container between the two flexible spaces.
  QWidget* box = screen.renderer.widget_at(std::vector<std::size_t>{1});
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->width(), 920);
  const int left = box->x();
  // QRect::right() is x + width - 1, hence the extra 1; at 1280 wide and 920 for the box, each
  // margin is about 180.
  const int right = 1280 - box->geometry().right() - 1;
  EXPECT_NEAR(left, right, 2);
}

TEST(Layout, ContainerKeepsItsPaddingClearAndACardSurfaceItsOwn) {
  struct Case {
    const char* name;
    std::optional<Insets> padding;
    bool card;
    QPoint child_at;
  };
  // child_at is where the column should sit: the padding's left and top if set, otherwise 20 for a
  // card surface, otherwise 0; padding on a card replaces the card's 20.
  for (const Case c : {Case{"padding", Insets{.top = 24, .right = 32, .bottom = 24, .left = 32}, false, {32, 24}},
                       Case{"card surface", std::nullopt, true, {20, 20}},
                       Case{"padding on a card", Insets{.top = 4, .right = 4, .bottom = 4, .left = 8}, true, {8, 4}},
                       Case{"neither", std::nullopt, false, {0, 0}}}) {
    Screen screen(520, 400);
    auto box = container(column(body("Inside")));
    box->padding = c.padding;
    box->card_surface = c.card;
    screen.show(*box);
    QWidget* inside = screen.renderer.widget_at(std::vector<std::size_t>{0});
    ASSERT_NE(inside, nullptr) << c.name;
    EXPECT_EQ(inside->pos(), c.child_at) << c.name;
    // The right inset follows the same rule, so the width is 520 minus left minus right, e.g. 520
    // - 32 - 32 = 456 in the first case.
    const int right = c.padding ? c.padding->right : c.card ? 20 : 0;
    EXPECT_EQ(inside->width(), 520 - c.child_at.x() - right) << c.name;
  }
}

TEST(Widgets, ShowWhatTheTreeSays) {
  Screen screen(800, 600);
  // Progress 1.5 lies beyond full, and the previews ask for page indices 0 and 9 of a three-page
  // document.
  auto tree = column(progress_bar(0.25, "Black level"), progress_bar(std::nullopt, "Searching"),
                     progress_bar(1.5, "Overrun"), page_preview("Report.pdf", 0, 3), page_preview("Report.pdf", 9, 3),
                     banner(Tone::Error, "<b>Could not print</b>", std::nullopt));
  screen.show(*tree);
  auto widget = [&](std::size_t i) { return screen.renderer.widget_at(std::vector<std::size_t>{i}); };
  auto* determinate = dynamic_cast<qt::ProgressView*>(widget(0));
  auto* busy = dynamic_cast<qt::ProgressView*>(widget(1));
  auto* overrun = dynamic_cast<qt::ProgressView*>(widget(2));
  ASSERT_TRUE(determinate && busy && overrun);
  EXPECT_EQ(determinate->accessibleName(), "Black level");
  EXPECT_EQ(determinate->fraction(), 0.25);
  EXPECT_EQ(busy->fraction(), std::nullopt) << "indeterminate";
  EXPECT_EQ(busy->accessibleName(), "Searching");
  EXPECT_EQ(overrun->fraction(), 1.5) << "kept as given, drawn full";
  // Page index 0 is named page 1, and index 9, past the end, is named as the last page, 3 of 3.
  EXPECT_EQ(widget(3)->accessibleName(), "Report.pdf, Page 1 of 3");
  EXPECT_EQ(widget(4)->accessibleName(), "Report.pdf, Page 3 of 3");
  // Texts are shown as written, never read as markup.
  auto* title = widget(5)->findChild<QLabel*>();
  ASSERT_NE(title, nullptr);
  // Plain text keeps the <b> tags as visible characters instead of bold.
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  EXPECT_EQ(title->text(), "<b>Could not print</b>");
}

TEST(Widgets, ImageFromAShortBufferShowsNothingInsteadOfReadingPastIt) {
  Screen screen;
  auto image = std::make_unique<Image>();
  image->width = 100;
  image->height = 100;
  // 100 x 10 x 4 bytes for a 100 x 100 image: one tenth of the buffer it needs.
  image->rgba = std::make_shared<const std::vector<std::uint8_t>>(100 * 10 * 4, 0xff);
  auto tree = column(std::move(image));
  screen.show(*tree);
  QWidget* view = screen.renderer.widget_at(std::vector<std::size_t>{0});
  ASSERT_NE(view, nullptr);
  // A zero size hint shows the view draws nothing from the short buffer.
  EXPECT_EQ(view->sizeHint(), QSize(0, 0));
}

}  // namespace
