// A plain-text label that keeps its text inside its box and measures it once.
#include "vimo_ui/qt/text_label.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace vimo_ui::qt {

namespace {

// A laid-out text taller than this is not measured further; QLabel stops there too.
constexpr int layout_height = 2000;
// Words up to this many average characters keep the label from getting
// narrower; longer ones may break anywhere rather than widen their box.
constexpr int unbroken_word_chars = 10;
// A single line keeps at least this many average characters besides the ellipsis.
constexpr int single_line_min_chars = 6;

bool direction_control(char16_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

QTextOption text_option(Qt::Alignment alignment, Qt::LayoutDirection direction, QTextOption::WrapMode wrap) {
  QTextOption option(alignment & Qt::AlignHorizontal_Mask);
  option.setWrapMode(wrap);
  option.setTextDirection(direction);
  return option;
}

}  // namespace

QString without_direction_controls(const QString& text) {
  QString out = text;
  out.removeIf([](QChar c) { return direction_control(c.unicode()); });
  return out;
}

QString shown_text(const QString& text) {
  // Trailing blanks draw nothing, but would wrap onto a line of their own.
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == u' ') --end;
  QString shown;
  shown.reserve(end + 2);
  bool right_to_left = false;
  for (const QChar c : QStringView(text).first(end)) {
    if (direction_control(c.unicode())) continue;
    right_to_left = right_to_left || c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
    shown += c == u'\n' ? QChar(QChar::LineSeparator) : c;
  }
  // Only right-to-left letters can reorder anything once the controls are
  // gone; isolating every text would send all of them through the full
  // bidirectional analysis.
  if (right_to_left) {
    shown.prepend(QChar(0x2068));  // first strong isolate
    shown.append(QChar(0x2069));   // pop directional isolate
  }
  return shown;
}

TextLabel::TextLabel(QWidget* parent) : QLabel(parent) { forget(); }

void TextLabel::forget() const {
  measure_.reset();
  heights_.fill({-1, 0});
}

void TextLabel::set_single_line(bool single) {
  if (single == single_line_) return;
  single_line_ = single;
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(!single);
  setSizePolicy(policy);
  forget();
  updateGeometry();
  sync_tooltip();
}

void TextLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::LayoutDirectionChange)
    forget();
  QLabel::changeEvent(event);
}

QSize TextLabel::laid_out(const QString& shown, int width) const {
  QTextLayout layout(shown, font());
  layout.setTextOption(text_option(alignment(), layoutDirection(), QTextOption::WrapAtWordBoundaryOrAnywhere));
  layout.beginLayout();
  qreal height = 0;
  qreal widest = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(width, 1));
    line.setPosition(QPointF(0, height));
    height += line.height();
    widest = std::max(widest, line.naturalTextWidth());
    if (height > layout_height) break;
  }
  layout.endLayout();
  return {static_cast<int>(std::ceil(widest)), static_cast<int>(std::ceil(height))};
}

const TextLabel::Measure& TextLabel::measure() const {
  if (measure_ && measure_->text == text() && measure_->alignment == alignment() &&
      measure_->maximum_width == maximumWidth())
    return *measure_;
  forget();
  const QFontMetrics fm = fontMetrics();
  Measure m{text(), alignment(), maximumWidth(), shown_text(text()), {}, {}, 0};
  m.natural = laid_out(m.shown, QWIDGETSIZE_MAX);
  if (single_line_) {
    m.hint = m.natural;
    m.minimum_width = std::min(m.natural.width(),
                               fm.horizontalAdvance(QChar(0x2026)) + single_line_min_chars * fm.averageCharWidth());
  } else {
    // The longest word, as laid out at word boundaries only.
    QTextLayout words(m.shown, font());
    words.setTextOption(text_option(alignment(), layoutDirection(), QTextOption::WordWrap));
    words.beginLayout();
    qreal longest = 0;
    for (QTextLine line = words.createLine(); line.isValid(); line = words.createLine()) {
      line.setLineWidth(0);
      longest = std::max(longest, line.naturalTextWidth());
    }
    words.endLayout();
    m.minimum_width = std::min(static_cast<int>(std::ceil(longest)), unbroken_word_chars * fm.averageCharWidth());
    // A width the text fits in lays it out exactly as no limit does.
    auto fitted = [&](int width) { return m.natural.width() <= width ? m.natural : laid_out(m.shown, width); };
    // The preferred size: wrapped at 80 average characters, then at half
    // and a quarter of that while the text stays short.
    const int trial = std::min(fm.averageCharWidth() * 80, m.maximum_width);
    QSize hint = fitted(trial);
    if (hint.height() < 4 * fm.lineSpacing() && hint.width() > trial / 2) hint = fitted(trial / 2);
    if (hint.height() < 2 * fm.lineSpacing() && hint.width() > trial / 4) hint = fitted(trial / 4);
    m.hint = hint;
  }
  measure_ = std::move(m);
  return *measure_;
}

QSize TextLabel::sizeHint() const {
  if (text().isEmpty()) return QLabel::sizeHint();
  ensurePolished();
  return measure().hint.expandedTo(minimumSize());
}

QSize TextLabel::minimumSizeHint() const {
  if (text().isEmpty()) return QLabel::minimumSizeHint();
  ensurePolished();
  const Measure& m = measure();
  // Height: the text at no width limit, as QLabel answers.
  QSize size = QSize(m.minimum_width, m.natural.height()).expandedTo(minimumSize());
  size.setHeight(std::min(size.height(), sizeHint().height()));
  return size;
}

int TextLabel::heightForWidth(int width) const {
  if (text().isEmpty()) return QLabel::heightForWidth(width);
  const Measure& m = measure();
  if (single_line_ || width >= m.natural.width()) return std::max(m.natural.height(), minimumHeight());
  for (const auto& [w, h] : heights_)
    if (w == width) return h;
  const int h = std::max(laid_out(m.shown, width).height(), minimumHeight());
  heights_[next_height_] = {width, h};
  next_height_ = (next_height_ + 1) % heights_.size();
  return h;
}

bool TextLabel::elided() const { return single_line_ && !text().isEmpty() && measure().natural.width() > width(); }

void TextLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  sync_tooltip();
}

void TextLabel::sync_tooltip() {
  // A shortened title can still be read in full, by pointer and by screen reader.
  const QString tip = elided() ? text() : QString();
  if (toolTip() != tip) setToolTip(tip);
  if (single_line_ && accessibleName() != text()) setAccessibleName(text());
}

void TextLabel::paintEvent(QPaintEvent*) {
  if (text().isEmpty()) return;
  const Measure& m = measure();
  QPainter painter(this);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  painter.setFont(font());
  const QRect box = contentsRect();
  if (single_line_) {
    const QString line = fontMetrics().elidedText(m.shown, Qt::ElideMiddle, box.width());
    painter.drawText(box, static_cast<int>(alignment()) | Qt::TextSingleLine, line);
    return;
  }
  QTextLayout layout(m.shown, font());
  layout.setTextOption(text_option(alignment(), layoutDirection(), QTextOption::WrapAtWordBoundaryOrAnywhere));
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(box.width());
    line.setPosition(QPointF(0, height));
    height += line.height();
    if (height > box.height() + layout_height) break;
  }
  layout.endLayout();
  qreal top = box.top();
  if (alignment() & Qt::AlignVCenter)
    top += (box.height() - height) / 2;
  else if (alignment() & Qt::AlignBottom)
    top += box.height() - height;
  // Clipped to the box: a layout that gave less height than asked never draws over a neighbour.
  painter.setClipRect(box);
  layout.draw(&painter, QPointF(box.left(), top));
}

}  // namespace vimo_ui::qt
