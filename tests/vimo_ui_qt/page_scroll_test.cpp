// Scrolling a rendered page: where a new page and a rebuilt one start, the
// wheel over the window's margins, and the bar at the window's edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <string>

#include "screen_window.h"
#include "vimo_ui/qt/page_scroll.h"
#include "vimo_ui/widgets.h"

namespace {

using namespace vimo_ui;

// A page as the screens build it: a title, many lines, centred in a frame.
WidgetPtr framed_page(const std::string& title, const std::string& note = "") {
  auto list = column(heading(title, 28), secondary(note));
  for (int i = 0; i < 60; ++i) list->items.push_back(body("Line " + std::to_string(i)));
  auto limited = container(scrollable(std::move(list)));
  limited->max_width = 600;
  return row(flex_space(), std::move(limited), flex_space());
}

int position(Screen& s) { return s.renderer.page_scroll().area()->verticalScrollBar()->value(); }

TEST(PageScroll, ANewPageStartsAtTheTopAndARebuildKeepsItsPlace) {
  Screen screen(520, 400);
  screen.show(*framed_page("Printers"));
  auto* area = screen.renderer.page_scroll().area();
  ASSERT_NE(area, nullptr);
  area->verticalScrollBar()->setValue(300);
  ASSERT_EQ(position(screen), 300);

  // Same kinds in the same places, but another page.
  screen.show(*framed_page("History"));
  ASSERT_EQ(screen.renderer.page_scroll().area(), area);  // the scroll area itself was reused
  EXPECT_EQ(position(screen), 0);

  area->verticalScrollBar()->setValue(200);
  screen.show(*framed_page("History", "One more document"));
  EXPECT_EQ(position(screen), 200);
}

TEST(PageScroll, TheWheelOverTheMarginsScrollsThePage) {
  Screen screen(1280, 500);
  screen.show(*framed_page("Printers"));
  // The left margin: a flexible gap outside the page's frame.
  QWidget* margin = screen.window->childAt(20, 250);
  ASSERT_NE(margin, nullptr);
  ASSERT_EQ(qobject_cast<QScrollArea*>(margin), nullptr);
  const QPointF at(10, 10);
  auto wheel = [&](QWidget* target) {
    return QWheelEvent(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
  };
  // Qt hands a wheel event the margin does not take on to its parents, up
  // to the window; it does so only for events from the window system, so
  // the two steps are sent here one by one.
  QWheelEvent over_margin = wheel(margin);
  QApplication::sendEvent(margin, &over_margin);
  EXPECT_FALSE(over_margin.isAccepted());
  EXPECT_EQ(position(screen), 0);
  QWheelEvent at_window = wheel(screen.window.get());
  QApplication::sendEvent(screen.window.get(), &at_window);
  EXPECT_GT(position(screen), 0);
}

TEST(PageScroll, TheBarSitsAtTheWindowsEdgeAndTheContentStaysCentred) {
  for (const int width : {1280, 520}) {
    Screen screen(width, 500);
    screen.show(*framed_page("Printers"));
    Screen::settle();
    QScrollBar* bar = screen.renderer.page_scroll().bar();
    ASSERT_TRUE(bar->isVisible()) << width;
    EXPECT_EQ(bar->geometry().right() + 1, width) << width;
    // The page's frame is centred in the window...
    QWidget* frame = screen.renderer.widget_at(std::vector<std::size_t>{1});
    ASSERT_NE(frame, nullptr);
    const QRect r(frame->mapTo(screen.window.get(), QPoint(0, 0)), frame->size());
    EXPECT_LE(std::abs(r.left() - (width - 1 - r.right())), 1) << width;
    // ...and its text never lies under the bar.
    QScrollArea* area = screen.renderer.page_scroll().area();
    const QWidget* content = area->widget();
    const int content_right = content->mapTo(screen.window.get(), QPoint(content->width(), 0)).x();
    EXPECT_LE(content_right, bar->x()) << width;
    // The window's bar moves the page, and the page's position moves the bar.
    bar->setValue(150);
    EXPECT_EQ(area->verticalScrollBar()->value(), 150);
    area->verticalScrollBar()->setValue(40);
    EXPECT_EQ(bar->value(), 40);
  }
}

}  // namespace
