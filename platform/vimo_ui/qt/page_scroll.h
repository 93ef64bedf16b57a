// How a screen's main scroll area behaves in its window: a new page starts
// at the top while a rebuild of the same page keeps its place; the wheel
// scrolls the page anywhere over the window, margins included; and the scroll
// bar sits at the window's right edge, whatever width the page's content is
// limited to.
#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace vimo_ui::qt {

class PageScroll;

// The scroll area the renderer makes for a scrollable: its own bar is
// replaced by the window's, and it can keep room for that bar on its right.
class PageScrollArea : public QScrollArea {
 public:
  explicit PageScrollArea(QWidget* parent = nullptr);
  ~PageScrollArea() override;
  void set_bar_room(int width);
  void tracked_by(PageScroll* scroll) { tracker_ = scroll; }

 private:
  // Told while this is still a scroll area: past this destructor, the base
  // destructor's events would reach the tracker's filter about a plain widget.
  QPointer<PageScroll> tracker_;
};

class PageScroll : public QObject {
 public:
  explicit PageScroll(QWidget* window);

  // After a render: the page's main area (null when it has none), and
  // whether the render showed a different page than the one before.
  void track(PageScrollArea* area, bool new_page);
  PageScrollArea* area() const { return area_; }
  // The area is going away: stop watching it.
  void forget(PageScrollArea* area);
  // The bar at the window's edge; hidden while the page does not scroll.
  QScrollBar* bar() const { return bar_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place_bar();
  void sync_range();

  QWidget* window_;
  QScrollBar* bar_;
  QPointer<PageScrollArea> area_;
  QMetaObject::Connection range_;
  QMetaObject::Connection value_;
  QMetaObject::Connection back_;
};

}  // namespace vimo_ui::qt
