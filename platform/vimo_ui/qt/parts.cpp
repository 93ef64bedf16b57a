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
  // A role of the application palette rather than a colour of its own, so
  // that a change of colour scheme reaches every label at once.
  const QPalette::ColorRole role = style == TextStyle::Secondary ? QPalette::PlaceholderText : QPalette::WindowText;
  if (label->foregroundRole() != role) label->setForegroundRole(role);
}

}  // namespace vimo_ui::qt
