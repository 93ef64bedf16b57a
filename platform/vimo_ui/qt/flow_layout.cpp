/*
 * Lays items out left to right and starts a new line when the current one is full. With a positive
 * column width it is a grid of equal columns, as many as fit; otherwise each item takes its size
 * hint, and items that expand horizontally share a line's spare width. arrange does both jobs:
 * heightForWidth calls it only to measure, and setGeometry calls it again to place items, so both
 * work from the same lines. The layout owns its items and deletes them with itself.
 */
#include "vimo_ui/qt/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace vimo_ui::qt {

FlowLayout::FlowLayout(QWidget* parent, int column_width, int h_spacing, int v_spacing)
    : QLayout(parent), column_width_(column_width), h_spacing_(h_spacing), v_spacing_(v_spacing) {
  setContentsMargins(0, 0, 0, 0);
}

// takeAt(0) returns null once the list is empty, which ends the loop after every item has been
// deleted.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return static_cast<int>(items_.size()); }
QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}
QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

// The layout asks for no extra space in either direction; growth inside a line comes only from the
// spare width that arrange hands out.
Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void FlowLayout::set_column_width(int width) {
  if (width == column_width_) return;
  column_width_ = width;
  invalidate();
}

// Every column but the last needs its width plus one spacing, hence the spacing added on both
// sides: width 500, column 150 and spacing 10 give 510 / 160 = 3 columns, and widths below one
// column still give 1.
int FlowLayout::columns_for(int width) const {
  if (column_width_ <= 0) return 1;
  return std::max(1, (width + h_spacing_) / (column_width_ + h_spacing_));
}

QSize FlowLayout::sizeHint() const {
  // Preferred: everything on one line (or one grid row).
  int width = 0;
  int height = 0;
  int shown = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // In grid mode each item counts as one column whatever its own hint; spacing goes only between
    // items that are shown.
    width += (shown++ ? h_spacing_ : 0) + (column_width_ > 0 ? column_width_ : hint.width());
    height = std::max(height, hint.height());
  }
  const QMargins m = contentsMargins();
  return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
  // Narrowest: one item per line, each at its own minimum width.
  QSize size;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    // A grid cell is never wider than its column, so its minimum width is capped at the column
    // width.
    const int w =
        column_width_ > 0 ? std::min(column_width_, item->minimumSize().width()) : item->minimumSize().width();
    size = size.expandedTo(QSize(w, item->minimumSize().height()));
  }
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  // At least 1, so a zero or negative width still leaves room for a line and gives columns_for a
  // usable width.
  const int avail = std::max(1, area.width());

  struct Placed {
    QLayoutItem* item;
    int width;
    int height;
  };
  std::vector<Placed> line;
  int y = area.y();
  int used_height = 0;

  auto flush = [&] {
    if (line.empty()) return;
    if (column_width_ <= 0) {
      // Items that want width share what the line has left.
      int used = 0;
      int growing = 0;
      for (const auto& p : line) {
        used += p.width;
        if (p.item->expandingDirections() & Qt::Horizontal) ++growing;
      }
      used += h_spacing_ * static_cast<int>(line.size() - 1);
      const int spare = avail - used;
      if (growing > 0 && spare > 0) {
        int share_left = spare;
        for (auto& p : line) {
          if (!(p.item->expandingDirections() & Qt::Horizontal)) continue;
          // Spare width is split evenly, with the remainder going to later items: a spare of 10
          // over 3 growers gives 3, 3 and 4. A width capped by maximumSize leaves its excess
          // unused.
          const int extra = share_left / growing--;
          share_left -= extra;
          p.width = std::min(p.width + extra, p.item->maximumSize().width());
          // A wider item may need less height, so its height is asked for again at the new width.
          if (p.item->hasHeightForWidth()) p.height = p.item->heightForWidth(p.width);
        }
      }
    }
    int line_height = 0;
    for (const auto& p : line) line_height = std::max(line_height, p.height);
    if (apply) {
      int x = area.x();
      for (const auto& p : line) {
        // Flowed items are centred on their line unless they ask for its top
        // (boxes of cards line up at the top); grid cells fill their row.
        const int h = column_width_ > 0 ? line_height : p.height;
        const bool top = column_width_ > 0 || (p.item->alignment() & Qt::AlignTop);
        const int dy = top ? 0 : (line_height - p.height) / 2;
        p.item->setGeometry(QRect(x, y + dy, p.width, h));
        x += p.width + h_spacing_;
      }
    }
    y += line_height + v_spacing_;
    // used_height ends at the bottom of the last line, without the spacing that follows it.
    used_height = y - v_spacing_ - area.y();
    line.clear();
  };

  const int columns = columns_for(avail);
  int line_width = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    int w = 0;
    if (column_width_ > 0) {
      w = std::min(column_width_, avail);
    } else {
      const QSize hint = item->sizeHint();
      if (hint.width() <= 0 && hint.height() <= 0) continue;  // a stretch has no place in a flow
      // The hint is kept between the item's minimum width and the available width, and the minimum
      // is itself capped at avail, so an item is never wider than the line.
      w = std::clamp(hint.width(), std::min(item->minimumSize().width(), avail), avail);
    }
    const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
    // A line is never empty when it closes, so in flow mode an item that does not fit the rest of
    // the line starts a new one, and one wider than the whole line sits alone.
    const bool full = column_width_ > 0 ? static_cast<int>(line.size()) >= columns
                                        : !line.empty() && line_width + h_spacing_ + w > avail;
    if (full) {
      flush();
      line_width = 0;
    }
    line_width += (line.empty() ? 0 : h_spacing_) + w;
    line.push_back({item, w, h});
  }
  // Places the last, partly filled line, which the loop leaves pending.
  flush();
  const QMargins m = contentsMargins();
  // The rectangle's height plays no part: the result is the height the lines need, plus the top
  // and bottom margins.
  return used_height + m.top() + m.bottom();
}

}  // namespace vimo_ui::qt
