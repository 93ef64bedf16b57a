// The page's scroll area in its window: top on a new page, the wheel
// anywhere, the bar at the window's edge.
#include "vimo_ui/qt/page_scroll.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QSignalBlocker>
#include <QTimer>

namespace vimo_ui::qt {

PageScrollArea::PageScrollArea(QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The area itself is no stop on the Tab chain: it would take focus without showing any.
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
}

void PageScrollArea::set_bar_room(int width) {
  if (viewportMargins().right() != width) setViewportMargins(0, 0, width, 0);
}

PageScrollArea::~PageScrollArea() {
  if (tracker_) tracker_->forget(this);
}

PageScroll::PageScroll(QWidget* window) : window_(window), bar_(new QScrollBar(Qt::Vertical, window)) {
  bar_->hide();
  bar_->setFocusPolicy(Qt::NoFocus);
  bar_->setAccessibleName(QStringLiteral("Page scroll bar"));
  window_->installEventFilter(this);
}

void PageScroll::track(PageScrollArea* area, bool new_page) {
  if (area != area_) {
    if (area_) {
      area_->tracked_by(nullptr);
      area_->removeEventFilter(this);
      area_->set_bar_room(0);
      area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    disconnect(range_);
    disconnect(value_);
    disconnect(back_);
    area_ = area;
    if (area_) {
      // The window shows the page's bar; the area's own still keeps range and position.
      area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      QScrollBar* own = area_->verticalScrollBar();
      range_ = connect(own, &QScrollBar::rangeChanged, this, [this] { sync_range(); });
      value_ = connect(own, &QScrollBar::valueChanged, bar_, &QScrollBar::setValue);
      back_ = connect(bar_, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
      area_->installEventFilter(this);
      area_->tracked_by(this);
    }
  }
  if (area_ && new_page) area_->verticalScrollBar()->setValue(0);
  sync_range();
  // Where the area ends up is known once the layouts have run.
  QTimer::singleShot(0, this, [this] { place_bar(); });
}

void PageScroll::sync_range() {
  if (!area_) {
    place_bar();
    return;
  }
  const QScrollBar* own = area_->verticalScrollBar();
  // The window's bar follows the page's own, never the other way round here:
  // narrowing its range would clamp its old position and send that back,
  // scrolling a new, shorter page away from its top.
  const QSignalBlocker quiet(bar_);
  bar_->setRange(own->minimum(), own->maximum());
  bar_->setPageStep(own->pageStep());
  bar_->setSingleStep(own->singleStep());
  bar_->setValue(own->value());
  place_bar();
}

void PageScroll::place_bar() {
  const bool scrolls = area_ && area_->isVisible() && area_->verticalScrollBar()->maximum() > 0;
  if (!scrolls) {
    bar_->hide();
    if (area_) area_->set_bar_room(0);
    return;
  }
  const int bar_width = bar_->sizeHint().width();
  const QPoint top_left = area_->mapTo(window_, QPoint(0, 0));
  bar_->setGeometry(window_->width() - bar_width, top_left.y(), bar_width, area_->height());
  // Where the area reaches the window's edge, its content keeps clear of the bar.
  area_->set_bar_room(std::max(0, top_left.x() + area_->width() - (window_->width() - bar_width)));
  bar_->show();
  bar_->raise();
}

void PageScroll::forget(PageScrollArea* area) {
  if (area != area_) return;
  area_->removeEventFilter(this);
  disconnect(range_);
  disconnect(value_);
  disconnect(back_);
  area_ = nullptr;
}

bool PageScroll::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    // A wheel event no widget took (over a margin, the page's title) scrolls the page.
    if (event->type() == QEvent::Wheel && area_ && area_->isVisible()) {
      QCoreApplication::sendEvent(area_->verticalScrollBar(), event);
      return true;
    }
    if (event->type() == QEvent::Resize) place_bar();
  } else if (watched == area_) {
    const auto type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show || type == QEvent::Hide) place_bar();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vimo_ui::qt
