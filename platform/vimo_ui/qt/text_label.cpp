// A plain-text, word-wrapped label that measures its text once.
#include "vimo_ui/qt/text_label.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>

namespace vimo_ui::qt {

namespace {

// The flags QLabel lays plain text out with: its alignment without the
// centring, which only moves lines and would round their width.
int layout_flags(Qt::Alignment alignment) {
  return int(alignment | Qt::TextWordWrap) & ~int(Qt::AlignVCenter | Qt::AlignHCenter);
}

// QLabel's own height limit for a measuring layout; lines past it still count.
constexpr int layout_height = 2000;

}  // namespace

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) { forget(); }

void TextLabel::forget() const {
  measure_.reset();
  heights_.fill({-1, 0});
}

void TextLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) forget();
  QLabel::changeEvent(event);
}

bool TextLabel::measurable() const {
  // The cases where QLabel lays text out differently (through a text control, around a pixmap, inset);
  // an empty label, which QLabel sizes as an empty frame rather than as text; and tabs, whose stops
  // depend on the width laid out at, so a text that fits at no limit may not fit at its natural width.
  const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
  const QString shown = text();
  return !shown.isEmpty() && !shown.contains(u'\t') && wordWrap() && textFormat() == Qt::PlainText &&
         !(textInteractionFlags() & selectable) && focusPolicy() == Qt::NoFocus && margin() == 0 && indent() <= 0 &&
         frameWidth() == 0 && contentsMargins().isNull() && pixmap().isNull();
}

const TextLabel::Measure& TextLabel::measure() const {
  if (measure_ && measure_->text == text() && measure_->alignment == alignment() &&
      measure_->maximum_width == maximumWidth())
    return *measure_;
  forget();
  const QFontMetrics fm = fontMetrics();
  const int flags = layout_flags(alignment());
  Measure m{text(), alignment(), maximumWidth(), {}, {}, 0};
  auto at = [&](int width) { return fm.boundingRect(QRect(0, 0, width, layout_height), flags, m.text).size(); };
  m.natural = at(QWIDGETSIZE_MAX);
  m.minimum_width = at(0).width();
  // A width the text fits in lays it out exactly as no limit does.
  auto fitted = [&](int width) { return m.natural.width() <= width ? m.natural : at(width); };
  // QLabel's preferred size: wrapped at 80 average characters, then at half
  // and a quarter of that while the text stays short.
  const int trial = std::min(fm.averageCharWidth() * 80, m.maximum_width);
  QSize hint = fitted(trial);
  if (hint.height() < 4 * fm.lineSpacing() && hint.width() > trial / 2) hint = fitted(trial / 2);
  if (hint.height() < 2 * fm.lineSpacing() && hint.width() > trial / 4) hint = fitted(trial / 4);
  m.hint = hint;
  measure_ = std::move(m);
  return *measure_;
}

QSize TextLabel::sizeHint() const {
  if (!measurable()) return QLabel::sizeHint();
  ensurePolished();
  return measure().hint.expandedTo(minimumSize());
}

QSize TextLabel::minimumSizeHint() const {
  if (!measurable()) return QLabel::minimumSizeHint();
  ensurePolished();
  const Measure& m = measure();
  QSize size = QSize(m.minimum_width, m.natural.height()).expandedTo(minimumSize());
  size.setHeight(std::min(size.height(), sizeHint().height()));
  return size;
}

int TextLabel::heightForWidth(int width) const {
  if (!measurable()) return QLabel::heightForWidth(width);
  const Measure& m = measure();
  if (width >= m.natural.width()) return std::max(m.natural.height(), minimumHeight());
  for (const auto& [w, h] : heights_)
    if (w == width) return h;
  const int h = QLabel::heightForWidth(width);
  heights_[next_height_] = {width, h};
  next_height_ = (next_height_ + 1) % heights_.size();
  return h;
}

}  // namespace vimo_ui::qt
