// Long and hostile texts in a rendered page: nothing runs past its card or
// the window, long words break, one-line places elide with the full text
// kept, and a right-to-left override cannot reorder what is drawn.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <string>
#include <vector>

#include "screen_window.h"
#include "vimo_ui/qt/text_label.h"
#include "vimo_ui/qt/views.h"
#include "vimo_ui/widgets.h"

namespace {

using namespace vimo_ui;
using vimo_ui::qt::TextLabel;
using vimo_ui::qt::ToolkitButton;

// Builds a string of exactly length bytes by repeating part and cutting the last copy short, so
// repeated("ab", 5) gives "ababa". part must not be empty, or the loop never ends.
std::string repeated(const std::string& part, std::size_t length) {
  std::string out;
  while (out.size() < length) out += part;
  out.resize(length);
  return out;
}

// The longest name a print queue may have, and a file name without a single space.
const std::string queue_name = repeated("Accounting-Floor3_ColourLaser-", 127);
// The name is 196 bytes plus ".pdf", 200 in all, with no space where a line could break.
const std::string file_name = repeated("quarterly_report_final_v2_", 196) + ".pdf";
const std::string cjk =
    "打印机队列中的文档已经发送到办公室的彩色激光打印机"
    "请在取件前确认纸张和墨粉是否充足打印机队列中的文档";

// Cards like the dashboard's and the queue's, filled with the texts above.
WidgetPtr hostile_page() {
  auto grid = std::make_unique<CardGrid>();
  grid->column_width = 330;
  grid->items.push_back(titled_card(
      queue_name, nullptr,
      column(body("Sent to " + queue_name), secondary(file_name), space(10),
             row(button(ButtonKind::Action, "open", queue_name), button(ButtonKind::Action, "cancel", "Cancel")))));
  grid->items.push_back(titled_card(cjk, nullptr, column(body(cjk), secondary(cjk))));
  // The details box is pinned to 260 pixels beside the page preview, and the row is set to wrap.
  // This gives a second place where long names must fit at a fixed width.
  auto details = container(column(heading(file_name, 17), secondary("Sent to " + queue_name)));
  details->fixed_width = 260;
  auto current = row(page_preview("Current document", 1, 3), std::move(details));
  current->wrap = true;
  auto page = column(heading("Pagora", 28), secondary(cjk), space(14),
                     titled_card("Printing now", nullptr, std::move(current)), space(14), std::move(grid));
  // The scrolling page sits in a container capped at 1120 wide, with a flex space on each side.
  auto limited = container(scrollable(std::move(page)));
  limited->max_width = 1120;
  return row(flex_space(), std::move(limited), flex_space());
}

// Builds a failure message from the class name, plus the first 24 characters when the widget is a
// QLabel.
std::string describe(const QWidget* w) {
  std::string what = w->metaObject()->className();
  if (auto* l = qobject_cast<const QLabel*>(w)) what += " '" + l->text().left(24).toStdString() + "'";
  return what;
}

class TextFit : public ::testing::TestWithParam<int> {};

// Every visible widget is checked twice: against its own parent's width, and, after mapping its
// right edge to window coordinates, against the window width.
TEST_P(TextFit, NoWidgetRunsPastItsParentAndEveryTextHasItsHeight) {
  const int width = GetParam();
  Screen screen(width, 900);
  auto tree = hostile_page();
  screen.show(*tree);

  int cards = 0;
  for (QWidget* w : screen.window->findChildren<QWidget*>()) {
    // Hidden widgets are not laid out, and a window is placed on its own rather than inside a
    // parent, so neither is checked.
    if (!w->isVisible() || w->isWindow()) continue;
    const QWidget* parent = w->parentWidget();
    EXPECT_GE(w->x(), 0) << describe(w) << " at " << width;
    EXPECT_LE(w->x() + w->width(), parent->width()) << describe(w) << " in " << describe(parent) << " at " << width;
    const QPoint right = w->mapTo(screen.window.get(), QPoint(w->width(), 0));
    EXPECT_LE(right.x(), width) << describe(w) << " at " << width;
    // The page has three titled cards, "Printing now" and the two in the grid. They are counted
    // here and checked at the end of the loop.
    if (auto* s = dynamic_cast<qt::Surface*>(w); s && s->look() == qt::Surface::Look::Card) ++cards;
    if (auto* label = dynamic_cast<TextLabel*>(w)) {
      if (label->single_line()) {
        // A title too long for its line is elided and can still be read whole.
        if (label->elided()) {
          EXPECT_EQ(label->toolTip(), label->text()) << describe(w);
          EXPECT_EQ(label->accessibleName(), label->text()) << describe(w);
        }
      } else {
        // A wrapping label must be at least as tall as its own heightForWidth at its current
        // width, or its last lines would be cut off.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << describe(w) << " at " << width;
      }
    }
    if (auto* b = dynamic_cast<ToolkitButton*>(w); b && b->elided()) {
      EXPECT_EQ(b->toolTip(), b->text());
    }
  }
  EXPECT_EQ(cards, 3);
  // The long names do not fit one line of a card at either width: they were shortened, not clipped.
  auto* open = dynamic_cast<ToolkitButton*>(screen.renderer.widget_for_control("open"));
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->elided());
  EXPECT_EQ(open->accessibleName().toStdString(), queue_name);
}

// The suite runs at 1280, wider than the page's 1120 cap, and at 520, narrower than two 330-wide
// card columns.
INSTANTIATE_TEST_SUITE_P(Widths, TextFit, ::testing::Values(1280, 520));

// Renders onto a white ARGB image, so ink() counts only what the widget itself paints.
QImage draw(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  w.render(&image);
  return image;
}

// Counts the pixels whose gray level is below 128.
int ink(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++dark;
  return dark;
}

TEST(TextFit, WordsLongerThanTheLineBreakAnywhereAndLoseNoGlyph) {
  for (const std::string& text : {file_name, queue_name, cjk}) {
    TextLabel one_line;
    one_line.setWordWrap(true);
    one_line.setText(QString::fromStdString(text));
    // The reference label is as wide as the text's advance plus 8, and as tall as heightForWidth
    // allows at a huge width, so the whole text sits on one line.
    one_line.resize(one_line.fontMetrics().horizontalAdvance(one_line.text()) + 8, one_line.heightForWidth(100000));
    TextLabel wrapped;
    wrapped.setWordWrap(true);
    wrapped.setText(QString::fromStdString(text));
    // A minimum width under 120 shows the label will break inside a word that has no spaces.
    EXPECT_LT(wrapped.minimumSizeHint().width(), 120) << text;
    wrapped.resize(160, wrapped.heightForWidth(160));
    EXPECT_GE(wrapped.height(), 3 * one_line.height()) << text;
    // Every glyph of the single line is drawn somewhere in the narrow box.
    const int full = ink(draw(one_line));
    ASSERT_GT(full, 0);
    // The narrow label must paint within 5% of the one-line ink. For example, full = 4000 allows
    // 3800 to 4200 dark pixels.
    EXPECT_NEAR(ink(draw(wrapped)), full, full / 20) << text;
  }
}

TEST(TextFit, DirectionOverridesAreDrawnAsPlainText) {
  // "Invoice<RLO>fdp.exe" reads "Invoiceexe.pdf" when the override is obeyed.
  const QString hostile = QString::fromUtf8("Invoice\u202efdp.exe");
  TextLabel label;
  label.setText(hostile);
  TextLabel plain;
  plain.setText(QStringLiteral("Invoicefdp.exe"));
  TextLabel spoofed;
  spoofed.setText(QStringLiteral("Invoiceexe.pdf"));
  // All three labels get the same size, so their images can be compared pixel by pixel.
  for (TextLabel* l : {&label, &plain, &spoofed}) l->resize(300, 30);
  EXPECT_EQ(draw(label), draw(plain));
  EXPECT_NE(draw(label), draw(spoofed));
  // The string itself is the program's, unchanged.
  EXPECT_EQ(label.text(), hostile);

  struct Case {
    const char16_t* in;
    const char16_t* shown;
  };
  // shown_text drops embedding, override and isolate controls. It wraps right-to-left text in a
  // first-strong isolate and keeps marks. A newline becomes a line separator and trailing spaces
  // are dropped.
  const std::vector<Case> cases = {
      {u"a\u202ab\u202bc\u202cd\u202de\u202ef", u"abcdef"},
      {u"a\u2066b\u2067c\u2068d\u2069e", u"abcde"},
      // Right-to-left letters are isolated; marks stay.
      {u"\u05e9\u05dc\u05d5\u05dd \u200f1", u"\u2068\u05e9\u05dc\u05d5\u05dd \u200f1\u2069"},
      {u"x\u202e\u0645\u0631", u"\u2068x\u0645\u0631\u2069"},
      {u"two\nlines  ", u"two\u2028lines"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qt::shown_text(QString::fromUtf16(c.in)), QString::fromUtf16(c.shown))
        << QString::fromUtf16(c.in).toStdString();
}

TEST(TextFit, ButtonsAndTitlesShowHostileTextIsolatedButKeepTheString) {
  Screen screen(520, 300);
  const std::string title = "Report\u202efdp.exe";
  auto choice = std::make_unique<Dropdown>();
  choice->id = "printer";
  choice->options = {{"q", title}};
  auto tree = titled_card(title, nullptr, column(button(ButtonKind::Action, "b", title), std::move(choice)));
  screen.show(*tree);
  auto* combo = screen.window->findChild<QComboBox*>();
  ASSERT_NE(combo, nullptr);
  // The combo box shows the text with the override removed.
  EXPECT_EQ(combo->itemText(0), QStringLiteral("Reportfdp.exe"));
  auto* b = dynamic_cast<ToolkitButton*>(screen.renderer.widget_for_control("b"));
  ASSERT_NE(b, nullptr);
  // The button's text and accessible name keep the program's string unchanged; only what is
  // painted is isolated.
  EXPECT_EQ(b->text().toStdString(), title);
  EXPECT_EQ(b->accessibleName().toStdString(), title);
  TextLabel* heading = nullptr;
  // The title is taken to be the last single-line TextLabel found under the window.
  for (auto* l : screen.window->findChildren<TextLabel*>())
    if (l->single_line()) heading = l;
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->text().toStdString(), title);
}

}  // namespace
