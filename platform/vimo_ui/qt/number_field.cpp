// The number field's text, steps and settling.
#include "vimo_ui/qt/number_field.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QLineEdit>
#include <QLocale>

namespace vimo_ui::qt {

namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Picks the decimals format() shows: 0 when step and minimum are whole and step is positive, the
// step's decimal places for a step between 0 and 1 (0.05 gives ceil(1.301) = 2, clamped to 1..6,
// the 1e-9 keeping an exact 0.01 at 2 against rounding), else 2.
int decimals_for(double step, double minimum) {
  auto integral = [](double v) { return std::isfinite(v) && std::floor(v) == v; };
  if (integral(step) && integral(minimum) && step > 0) return 0;
  if (step > 0 && step < 1) return std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 1, 6);
  return 2;
}

}  // namespace

NumberField::NumberField(QWidget* parent) : QAbstractSpinBox(parent) {
  setKeyboardTracking(true);
  // textEdited: only the user's typing, never a text the program shows.
  connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    if (on_edit) on_edit(read_number(text));
  });
  connect(this, &QAbstractSpinBox::editingFinished, this, [this] {
    if (on_settle) on_settle();
  });
}

void NumberField::set_range(double minimum, double maximum, double step) {
  minimum_ = minimum;
  maximum_ = maximum;
  step_ = step;
  decimals_ = decimals_for(step, minimum);
}

// Tries the C locale first, then the user's locale, so "2.5" reads in any locale; empty,
// unreadable or infinite text gives not a number.
double NumberField::read_number(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return not_a_number;
  bool ok = false;
  double v = t.toDouble(&ok);  // the C locale: "2.5"
  if (!ok) v = QLocale().toDouble(t, &ok);
  return ok && std::isfinite(v) ? v : not_a_number;
}

QString NumberField::format(double value) const {
  return std::isfinite(value) ? QString::number(value, 'f', decimals_) : QString();
}

void NumberField::show_value(double value) {
  const QString text = format(value);
  // Equal text is left alone, so the field's cursor and editing state are untouched.
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

// Unreadable text steps from the minimum; with step 1 and maximum 10, 9.5 steps up to 10.
void NumberField::stepBy(int steps) {
  const double now = typed_value();
  const double from = std::isfinite(now) ? now : minimum_;
  const double next = std::clamp(from + steps * step_, minimum_, maximum_);
  show_value(next);
  if (on_edit) on_edit(next);
}

QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const {
  const double now = typed_value();
  // Both arrows stay on for unreadable text, since stepping then starts from the minimum.
  if (!std::isfinite(now)) return StepUpEnabled | StepDownEnabled;
  StepEnabled out = StepNone;
  if (now < maximum_) out |= StepUpEnabled;
  if (now > minimum_) out |= StepDownEnabled;
  return out;
}

}  // namespace vimo_ui::qt
