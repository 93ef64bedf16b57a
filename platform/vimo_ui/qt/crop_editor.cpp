// The crop editor: the frame's rules, and the widget that shows it and
// takes mouse and keyboard.
#include "vimo_ui/qt/crop_editor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "vimo_ui/qt/style.h"

namespace vimo_ui::qt {

namespace {

constexpr int handle_size = 10;    // px, the square drawn for a handle
constexpr double grab_radius = 9;  // px around a handle's centre or an edge that takes a press

// What a part moves: -1 moves the low edge (left, top), 1 the high edge, 0 neither.
struct Reach {
  int x;
  int y;
};

constexpr Reach reach(CropPart part) {
  switch (part) {
    case CropPart::Body: return {0, 0};
    case CropPart::TopLeft: return {-1, -1};
    case CropPart::Top: return {0, -1};
    case CropPart::TopRight: return {1, -1};
    case CropPart::Right: return {1, 0};
    case CropPart::BottomRight: return {1, 1};
    case CropPart::Bottom: return {0, 1};
    case CropPart::BottomLeft: return {-1, 1};
    case CropPart::Left: return {-1, 0};
  }
  return {0, 0};
}

constexpr std::array<CropPart, 8> handles = {CropPart::TopLeft,    CropPart::Top,         CropPart::TopRight,
                                             CropPart::Right,      CropPart::BottomRight, CropPart::Bottom,
                                             CropPart::BottomLeft, CropPart::Left};

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Makes [low, high] at least the minimum long within [0, 1], moving the
// side that has room; nextafter settles what rounding leaves short.
void widen(double& low, double& high) {
  if (high - low >= min_crop_fraction) return;
  high = std::min(1.0, low + min_crop_fraction);
  low = std::max(0.0, high - min_crop_fraction);
  high = std::min(1.0, low + min_crop_fraction);
  while (high - low < min_crop_fraction) {
    if (low > 0.0)
      low = std::max(0.0, std::nextafter(low, -1.0));
    else
      high = std::nextafter(high, 2.0);
  }
}

// One axis of a move: the edges the part reaches go by d, within the page
// and no nearer to each other than the minimum.
void move_axis(double& low, double& high, int which, double d) {
  if (!std::isfinite(d) || d == 0.0) return;
  if (which == 0) return;
  if (which < 0)
    low = std::clamp(low + d, 0.0, std::max(0.0, high - min_crop_fraction));
  else
    high = std::clamp(high + d, std::min(1.0, low + min_crop_fraction), 1.0);
}

// The body's move along one axis: the whole span shifts, stopping at the page's edges.
void shift_axis(double& low, double& high, double d) {
  if (!std::isfinite(d)) return;
  d = std::clamp(d, -low, 1.0 - high);
  const double span = high - low;
  low = std::clamp(low + d, 0.0, 1.0 - span);
  high = low + span;
}

}  // namespace

CropSelection fitted_selection(CropSelection s) {
  s.left = std::clamp(finite_or(s.left, 0.0), 0.0, 1.0);
  s.top = std::clamp(finite_or(s.top, 0.0), 0.0, 1.0);
  s.right = std::clamp(finite_or(s.right, 1.0), 0.0, 1.0);
  s.bottom = std::clamp(finite_or(s.bottom, 1.0), 0.0, 1.0);
  if (s.left > s.right) std::swap(s.left, s.right);
  if (s.top > s.bottom) std::swap(s.top, s.bottom);
  widen(s.left, s.right);
  widen(s.top, s.bottom);
  return s;
}

CropSelection moved_selection(CropSelection s, CropPart part, double dx, double dy) {
  s = fitted_selection(s);
  if (part == CropPart::Body) {
    shift_axis(s.left, s.right, dx);
    shift_axis(s.top, s.bottom, dy);
  } else {
    const Reach r = reach(part);
    move_axis(s.left, s.right, r.x, dx);
    move_axis(s.top, s.bottom, r.y, dy);
  }
  return fitted_selection(s);
}

CropEditorView::CropEditorView(QWidget* parent) : ImageView(handle_size, parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  describe();
}

void CropEditorView::set_selection(const CropSelection& selection) {
  dragging_ = false;
  const CropSelection s = fitted_selection(selection);
  if (s == selection_) return;
  selection_ = s;
  describe();
  update();
}

void CropEditorView::change(const CropSelection& s) {
  if (s == selection_) return;
  selection_ = s;
  describe();
  update();
  if (on_change_) on_change_(selection_);
}

// What assistive technology reads besides the name: the frame in percent of the page.
void CropEditorView::describe() {
  auto pct = [](double v) { return QString::number(std::lround(v * 100)); };
  setAccessibleDescription(
      QStringLiteral("Left %1%, top %2%, right %3%, bottom %4% of the page")
          .arg(pct(selection_.left), pct(selection_.top), pct(selection_.right), pct(selection_.bottom)));
}

QRectF CropEditorView::frame_rect() const {
  const QRectF img = image_rect();
  return {img.left() + selection_.left * img.width(), img.top() + selection_.top * img.height(),
          (selection_.right - selection_.left) * img.width(), (selection_.bottom - selection_.top) * img.height()};
}

QPointF CropEditorView::part_position(CropPart part) const {
  const QRectF f = frame_rect();
  const Reach r = reach(part);
  const double x = r.x < 0 ? f.left() : r.x > 0 ? f.right() : f.center().x();
  const double y = r.y < 0 ? f.top() : r.y > 0 ? f.bottom() : f.center().y();
  return {x, y};
}

std::optional<CropPart> CropEditorView::part_at(const QPointF& pos) const {
  if (image_.isNull()) return std::nullopt;
  // Handles first, the nearest one within reach.
  std::optional<CropPart> best;
  double best_distance = grab_radius;
  for (const CropPart part : handles) {
    const QPointF d = pos - part_position(part);
    const double distance = std::max(std::abs(d.x()), std::abs(d.y()));
    if (distance <= best_distance) {
      best = part;
      best_distance = distance;
    }
  }
  if (best) return best;
  // Then anywhere along an edge, which drags that edge.
  const QRectF f = frame_rect();
  const bool within_x = pos.x() >= f.left() - grab_radius && pos.x() <= f.right() + grab_radius;
  const bool within_y = pos.y() >= f.top() - grab_radius && pos.y() <= f.bottom() + grab_radius;
  if (within_y && std::abs(pos.x() - f.left()) <= grab_radius) return CropPart::Left;
  if (within_y && std::abs(pos.x() - f.right()) <= grab_radius) return CropPart::Right;
  if (within_x && std::abs(pos.y() - f.top()) <= grab_radius) return CropPart::Top;
  if (within_x && std::abs(pos.y() - f.bottom()) <= grab_radius) return CropPart::Bottom;
  if (f.contains(pos)) return CropPart::Body;
  return std::nullopt;
}

void CropEditorView::paintEvent(QPaintEvent* event) {
  ImageView::paintEvent(event);
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF img = image_rect();
  const QRectF frame = frame_rect();
  // The page outside the frame is dimmed.
  QPainterPath outside;
  outside.addRect(img);
  QPainterPath inside;
  inside.addRect(frame);
  painter.fillPath(outside.subtracted(inside), colors().scrim);
  painter.setPen(QPen(colors().accent, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(frame);
  const bool keyboard = hasFocus();
  if (keyboard && active_ == CropPart::Body) {
    painter.setPen(QPen(colors().on_accent, 1, Qt::DashLine));
    painter.drawRect(frame.adjusted(3, 3, -3, -3));
  }
  for (const CropPart part : handles) {
    const bool active = keyboard && part == active_;
    const QPointF c = part_position(part);
    const double half = handle_size / 2.0;
    painter.setPen(QPen(colors().accent, 1.5));
    painter.setBrush(active ? colors().accent : colors().surface);
    painter.drawRect(QRectF(c.x() - half, c.y() - half, handle_size, handle_size));
  }
}

void CropEditorView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const auto part = part_at(event->position());
  if (!part) return;
  active_ = *part;
  dragging_ = true;
  press_ = event->position();
  drag_start_ = selection_;
  update();
}

void CropEditorView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    // Show what a press here would take hold of.
    static constexpr std::array<Qt::CursorShape, 9> shapes = {
        Qt::SizeAllCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor,
        Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    const auto part = part_at(event->position());
    setCursor(part ? shapes[static_cast<std::size_t>(*part)] : Qt::CrossCursor);
    return;
  }
  const QRectF img = image_rect();
  if (img.width() <= 0 || img.height() <= 0) return;
  const double dx = (event->position().x() - press_.x()) / img.width();
  const double dy = (event->position().y() - press_.y()) / img.height();
  change(moved_selection(drag_start_, active_, dx, dy));
}

void CropEditorView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void CropEditorView::keyPressEvent(QKeyEvent* event) {
  const double step = event->modifiers() & Qt::ShiftModifier ? large_step : small_step;
  double dx = 0;
  double dy = 0;
  switch (event->key()) {
    case Qt::Key_Left: dx = -step; break;
    case Qt::Key_Right: dx = step; break;
    case Qt::Key_Up: dy = -step; break;
    case Qt::Key_Down: dy = step; break;
    case Qt::Key_Space: {
      // The body, then the eight handles, round again.
      const int count = static_cast<int>(handles.size()) + 1;
      const int turn = event->modifiers() & Qt::ShiftModifier ? count - 1 : 1;
      active_ = static_cast<CropPart>((static_cast<int>(active_) + turn) % count);
      update();
      event->accept();
      return;
    }
    default: ImageView::keyPressEvent(event); return;
  }
  if (!image_.isNull()) change(moved_selection(selection_, active_, dx, dy));
  event->accept();
}

void CropEditorView::focusInEvent(QFocusEvent* event) {
  // Arriving by Tab, from either side, starts with the whole frame in hand.
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) active_ = CropPart::Body;
  ImageView::focusInEvent(event);
  update();
}

}  // namespace vimo_ui::qt
