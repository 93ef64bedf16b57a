// Small pieces the kinds' bindings share.
#include "vimo_ui/qt/parts.h"

#include "vimo_ui/qt/style.h"
#include "vimo_ui/qt/text_label.h"

namespace vimo_ui::qt {

QVBoxLayout* bare_column(QWidget* owner) {
  auto* l = new QVBoxLayout(owner);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  return l;
}

QLabel* wrapped_label(QWidget* parent) {
  auto* l = new TextLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return l;
}

void set_text(QLabel* label, const QString& text) {
  if (label->text() == text) return;
  label->setText(text);
  if (auto* t = dynamic_cast<TextLabel*>(label)) t->sync_tooltip();
}

void set_label_style(QLabel* label, TextStyle style, int size_px) {
  const QFont font = text_font(style, size_px);
  if (label->font() != font) label->setFont(font);
  QPalette p = label->palette();
  const QColor color = style == TextStyle::Secondary ? colors::secondary : colors::text;
  if (p.color(QPalette::WindowText) != color) {
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
  }
}

}  // namespace vimo_ui::qt
