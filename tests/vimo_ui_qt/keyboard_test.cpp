// The keyboard in a rendered window: Enter and Space, the window keys for
// Back and Refresh, the Tab chain in reading order, focus after a button
// changes under it, and a name for every control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <map>
#include <string>
#include <vector>

#include "contrast.h"
#include "gallery.h"
#include "screen_window.h"
#include "vimo_ui/qt/host.h"
#include "vimo_ui/qt/style.h"
#include "vimo_ui/qt/views.h"
#include "vimo_ui/widgets.h"

namespace {

using namespace vimo_ui;
using vimo_actions::ExecutionKind;

// Counts presses per control id.
struct Presses {
  std::map<std::string, int> count;
  std::unique_ptr<Button> make(ButtonKind kind, const std::string& id, const std::string& label,
                               std::optional<IconRole> icon = std::nullopt) {
    return button(
        kind, id, label, [this, id] { ++count[id]; }, ExecutionKind::Perform, icon);
  }
};

struct ActiveScreen : Screen {
  ActiveScreen() : Screen(520, 500) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }
};

QAbstractButton* button_of(Screen& s, const std::string& id) {
  return qobject_cast<QAbstractButton*>(s.renderer.widget_for_control(id));
}

TEST(Keyboard, WindowKeysPressTheOneBackOrRefreshIconButton) {
  ActiveScreen screen;
  Presses p;
  auto tree = column(p.make(ButtonKind::Icon, "back", "Pagora", IconRole::Back),
                     p.make(ButtonKind::Icon, "refresh", "Refresh", IconRole::Refresh),
                     // The same icon on an emphasised button means something else: printing again.
                     p.make(ButtonKind::Emphasised, "again", "Print again", IconRole::Refresh),
                     p.make(ButtonKind::Action, "other", "Other"));
  screen.show(*tree);
  button_of(screen, "other")->setFocus();

  for (const auto& [key, mods] :
       std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{{Qt::Key_Escape, Qt::NoModifier},
                                                              {Qt::Key_Left, Qt::AltModifier},
                                                              {Qt::Key_F5, Qt::NoModifier},
                                                              {Qt::Key_R, Qt::ControlModifier}})
    QTest::keyClick(QApplication::focusWidget(), key, mods);
  EXPECT_EQ(p.count["back"], 2);
  EXPECT_EQ(p.count["refresh"], 2);
  EXPECT_EQ(p.count["again"], 0);
  EXPECT_EQ(p.count["other"], 0);

  // Without a back button Escape does nothing; with two refresh buttons F5 would be a guess.
  Presses q;
  auto second = column(q.make(ButtonKind::Icon, "r1", "Refresh", IconRole::Refresh),
                       q.make(ButtonKind::Icon, "r2", "Try again", IconRole::Refresh),
                       q.make(ButtonKind::Action, "other", "Other"));
  screen.show(*second);
  button_of(screen, "other")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
  EXPECT_TRUE(q.count.empty());
}

TEST(Keyboard, EnterReturnAndSpacePressTheFocusedButton) {
  ActiveScreen screen;
  Presses p;
  auto tree = row(p.make(ButtonKind::Action, "a", "First"), p.make(ButtonKind::Emphasised, "b", "Second"));
  screen.show(*tree);
  auto* b = button_of(screen, "b");
  b->setFocus();
  // Enter shows the button pressed for a moment before it acts, as a click does.
  QTest::keyClick(b, Qt::Key_Return);
  QTest::qWait(250);
  QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
  QTest::qWait(250);
  QTest::keyClick(b, Qt::Key_Space);
  EXPECT_EQ(p.count["b"], 3);
  EXPECT_EQ(p.count["a"], 0);
}

// The accessible names of the focus stops, following Tab from the first.
std::vector<std::string> tab_chain(QWidget* first, std::size_t limit = 20) {
  std::vector<std::string> names;
  first->setFocus();
  for (QWidget* w = first; names.size() < limit; w = QApplication::focusWidget()) {
    names.push_back(w->accessibleName().toStdString());
    QTest::keyClick(w, Qt::Key_Tab);
    if (QApplication::focusWidget() == first) break;
  }
  return names;
}

TEST(Keyboard, TabFollowsReadingOrderAfterRebuildsWithNoInvisibleStops) {
  ActiveScreen screen;
  Presses p;
  auto cell = local_state(true);
  auto make = [&](bool more) {
    auto toggle = std::make_unique<Toggle>();
    toggle->id = "t";
    toggle->label = "Both sides";
    toggle->cell = cell;
    auto list = column(p.make(ButtonKind::Action, "top", "Top"));
    // Made after the others on the second render, but read before them.
    if (more) list->items.push_back(p.make(ButtonKind::Action, "new", "New"));
    list->items.push_back(row(body("Print on both sides"), flex_space(), std::move(toggle)));
    list->items.push_back(p.make(ButtonKind::Action, "end", "End"));
    return column(scrollable(std::move(list)), p.make(ButtonKind::Action, "outside", "Outside"));
  };
  screen.show(*make(false));
  auto tree = make(true);
  screen.show(*tree);
  EXPECT_EQ(tab_chain(button_of(screen, "top")),
            (std::vector<std::string>{"Top", "New", "Both sides", "End", "Outside"}));
}

// The label of the widget that has the focus, button or segment.
std::string focused_label() {
  auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  return b ? b->text().toStdString() : std::string("(none)");
}

TEST(Keyboard, ASegmentedControlIsOneStopOnItsChosenSegment) {
  ActiveScreen screen;
  Presses p;
  auto cell = local_state<std::uint32_t>(2);
  auto group = std::make_unique<ToggleGroup>();
  group->control_id = "colour";
  group->labels = {"Color", "Grayscale", "Text"};
  group->cell = cell;
  auto tree = column(p.make(ButtonKind::Action, "a", "A"), std::move(group), p.make(ButtonKind::Action, "b", "B"));
  screen.show(*tree);

  QAbstractButton* a = button_of(screen, "a");
  QAbstractButton* b = button_of(screen, "b");
  a->setFocus();
  QTest::keyClick(a, Qt::Key_Tab);
  EXPECT_EQ(focused_label(), "Text") << "Tab lands on the chosen segment, not the first";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), b) << "one Tab leaves the control";
  QTest::keyClick(b, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused_label(), "Text");

  // The arrow keys choose another segment; Tab still leaves from there.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(focused_label(), "Grayscale");
  EXPECT_EQ(cell->get(), 1u);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), a);
  QTest::keyClick(a, Qt::Key_Tab);
  EXPECT_EQ(focused_label(), "Grayscale");
}

// Ctrl+Z and Ctrl+Shift+Z press the one button that answers them, and not
// while it has nothing to do.
TEST(Keyboard, EditingKeysPressTheirButtonWhileItIsEnabled) {
  ActiveScreen screen;
  Presses p;
  const auto make = [&](bool can_undo) {
    auto undo = p.make(ButtonKind::Action, "undo", "Undo");
    undo->edit_key = EditKey::Undo;
    undo->enabled = can_undo;
    auto redo = p.make(ButtonKind::Action, "redo", "Redo");
    redo->edit_key = EditKey::Redo;
    return column(std::move(undo), std::move(redo), p.make(ButtonKind::Action, "other", "Other"));
  };
  auto tree = make(true);
  screen.show(*tree);
  button_of(screen, "other")->setFocus();
  QTest::keyClick(screen.window.get(), Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(screen.window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(p.count["undo"], 1);
  EXPECT_EQ(p.count["redo"], 1);
  auto disabled = make(false);
  screen.show(*disabled);
  QTest::keyClick(screen.window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(p.count["undo"], 1);
  EXPECT_EQ(p.count["other"], 0);
}

// The focus ring of every button look, in both schemes, measured on the
// pixels: the ones focus changes must differ from what they were by 3:1 or
// more, and be enough of them to trace the button's outline.
TEST(Keyboard, EveryButtonLookShowsItsFocusAtThreeToOne) {
  using vimo_ui::qt::ToolkitButton;
  struct Case {
    const char* what;
    ToolkitButton::Look look;
    bool checked;
  };
  const Case cases[] = {{"action", ToolkitButton::Look::Action, false},
                        {"primary", ToolkitButton::Look::Emphasised, false},
                        {"plain", ToolkitButton::Look::Plain, false},
                        {"segment", ToolkitButton::Look::Segment, false},
                        {"chosen segment", ToolkitButton::Look::Segment, true}};
  for (const auto scheme : {vimo_ui::qt::ColorScheme::Light, vimo_ui::qt::ColorScheme::Dark}) {
    vimo_ui::qt::set_color_scheme(scheme);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (scheme == vimo_ui::qt::ColorScheme::Dark ? " dark" : " light"));
      ActiveScreen screen;
      auto* button = new ToolkitButton(c.look, screen.window.get());
      button->setText(QStringLiteral("Save document"));
      button->setChecked(c.checked);
      button->setGeometry(20, 20, 160, 44);
      auto* other = new ToolkitButton(ToolkitButton::Look::Action, screen.window.get());
      other->setGeometry(20, 100, 160, 44);
      button->show();
      other->show();
      other->setFocus();
      QCoreApplication::processEvents();
      const QImage before = screen.window->grab(QRect(10, 10, 180, 64)).toImage();
      button->setFocus();
      QCoreApplication::processEvents();
      ASSERT_TRUE(button->hasFocus());
      const QImage after = screen.window->grab(QRect(10, 10, 180, 64)).toImage();
      int strong = 0;
      for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
          if (contrast::ratio(before.pixelColor(x, y), after.pixelColor(x, y)) >= 3.0) ++strong;
        }
      }
      // A 2 px ring round a 160 x 44 button: some 400 pixels at 3:1 or
      // more, edges softened by antialiasing left out.
      EXPECT_GE(strong, 380);
    }
  }
  vimo_ui::qt::set_color_scheme(vimo_ui::qt::ColorScheme::Light);
}

// The button that had the focus went with its page (the dashboard's, left
// when the file picker answered): the new page's control that takes the
// focus gets it, not whatever Qt passed it on to. A focus the user has on
// the page is left where it is.
TEST(Keyboard, ANewPageFocusesTheButtonThatTakesItWhenNothingHasFocus) {
  ActiveScreen screen;
  Presses p;
  auto first = column(p.make(ButtonKind::Action, "choose", "Choose a file"));
  screen.show(*first);
  button_of(screen, "choose")->setFocus();
  const auto page = [&](bool with_other) {
    auto print = p.make(ButtonKind::Emphasised, "print", "Print");
    print->takes_focus = true;
    auto col = column(p.make(ButtonKind::Action, "cancel", "Cancel"), std::move(print));
    if (with_other) col->items.push_back(p.make(ButtonKind::Action, "choose", "Choose a file"));
    return col;
  };
  auto second = page(false);
  screen.show(*second);
  EXPECT_TRUE(button_of(screen, "print")->hasFocus()) << focused_label();

  button_of(screen, "cancel")->setFocus();
  auto again = page(false);
  screen.show(*again);
  EXPECT_TRUE(button_of(screen, "cancel")->hasFocus()) << "the user's focus stays";
}

TEST(Keyboard, FocusLeavesAButtonThatBecameAnotherOne) {
  ActiveScreen screen;
  Presses p;
  auto job_card = [&](const std::string& title, bool confirming) {
    return titled_card(title, nullptr,
                       confirming ? p.make(ButtonKind::Action, "job.cancel", "Confirm cancel")
                                  : p.make(ButtonKind::Action, "job.cancel", "Cancel"));
  };
  auto first = column(job_card("Report.pdf", false), job_card("Photo.png", false));
  screen.show(*first);
  QAbstractButton* cancel = button_of(screen, "job.cancel");
  cancel->setFocus();
  QTest::keyClick(cancel, Qt::Key_Space);
  ASSERT_EQ(p.count["job.cancel"], 1);

  // The same node now asks for confirmation: a second Space must not confirm.
  auto confirming = column(job_card("Report.pdf", true), job_card("Photo.png", false));
  screen.show(*confirming);
  ASSERT_EQ(button_of(screen, "job.cancel"), cancel);
  EXPECT_FALSE(cancel->hasFocus());
  if (QWidget* f = QApplication::focusWidget()) QTest::keyClick(f, Qt::Key_Space);
  EXPECT_EQ(p.count["job.cancel"], 1);

  // Another job's card moved under a focused Cancel: same label, another document.
  auto both = column(job_card("Report.pdf", false), job_card("Photo.png", false));
  screen.show(*both);
  cancel->setFocus();
  auto moved = column(job_card("Photo.png", false));
  screen.show(*moved);
  EXPECT_FALSE(cancel->hasFocus());

  // A rebuild that changes nothing about the button keeps it focused.
  cancel->setFocus();
  auto same = column(job_card("Photo.png", false));
  screen.show(*same);
  EXPECT_TRUE(cancel->hasFocus());
}

void collect_unnamed(QAccessibleInterface* node, std::vector<std::string>& unnamed, int& controls) {
  if (!node) return;
  static const std::vector<QAccessible::Role> roles = {
      QAccessible::PushButton,  QAccessible::CheckBox, QAccessible::RadioButton,
      QAccessible::ComboBox,    QAccessible::SpinBox,  QAccessible::Slider,
      QAccessible::ProgressBar, QAccessible::Graphic,  QAccessible::ScrollBar};
  if (std::find(roles.begin(), roles.end(), node->role()) != roles.end() && !node->state().invisible) {
    ++controls;
    if (node->text(QAccessible::Name).trimmed().isEmpty())
      unnamed.push_back(std::string(node->object() ? node->object()->metaObject()->className() : "?") + " role " +
                        std::to_string(node->role()));
  }
  for (int i = 0; i < node->childCount(); ++i) collect_unnamed(node->child(i), unnamed, controls);
}

TEST(Keyboard, EveryControlHasAnAccessibleName) {
  // The gallery holds every kind of control, including fields whose label the
  // screen shows as text beside them.
  qt::EventLoopHost host;
  host.set_root(std::make_unique<gallery::GalleryRoot>());
  host.window()->resize(1280, 2400);
  host.window()->show();
  QCoreApplication::processEvents();
  std::vector<std::string> unnamed;
  int controls = 0;
  collect_unnamed(QAccessible::queryAccessibleInterface(host.window()), unnamed, controls);
  EXPECT_GT(controls, 10);
  EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);

  Screen screen;
  auto copies = std::make_unique<NumberInput>();
  copies->id = "copies";
  copies->label = "Number of copies";
  copies->cell = local_state(1.0);
  auto sides = std::make_unique<Toggle>();
  sides->id = "sides";
  sides->label = "Print on both sides";
  sides->cell = local_state(false);
  auto tree = column(row(body("Copies"), flex_space(), std::move(copies)),
                     row(body("Print on both sides"), flex_space(), std::move(sides)));
  screen.show(*tree);
  unnamed.clear();
  controls = 0;
  collect_unnamed(QAccessible::queryAccessibleInterface(screen.window.get()), unnamed, controls);
  EXPECT_EQ(controls, 2);
  EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
}

}  // namespace
