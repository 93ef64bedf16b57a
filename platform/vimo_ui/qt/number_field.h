// The number field: a spin box whose text is the truth. Every character the
// user types stays in the field, the number it reads as (not a number when
// it reads as none) is passed on as typed, the arrows step within the
// range, and leaving the field or pressing Enter settles it on the value the
// program will use. Qt's own number spin boxes refuse a keystroke that
// would leave their range and keep their last valid value while the text
// reads as none, so the field and the value could disagree.
#pragma once

#include <functional>

#include <QAbstractSpinBox>

namespace vimo_ui::qt {

class NumberField : public QAbstractSpinBox {
 public:
  explicit NumberField(QWidget* parent = nullptr);

  void set_range(double minimum, double maximum, double step);
  double minimum() const { return minimum_; }
  double maximum() const { return maximum_; }
  double step() const { return step_; }
  // Whole numbers when step and minimum are whole, otherwise as many
  // decimals as the step needs.
  int decimals() const { return decimals_; }

  // Shows `value` (not a number shows an empty field) without telling anyone.
  void show_value(double value);
  // What the text reads as: a finite number, or not a number.
  double typed_value() const { return read_number(text()); }
  static double read_number(const QString& text);
  QString format(double value) const;

  std::function<void(double)> on_edit;  // the user changed the number, by typing or stepping
  std::function<void()> on_settle;      // the user left the field or pressed Enter

  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  double minimum_ = 0;
  double maximum_ = 1e9;
  double step_ = 1;
  int decimals_ = 0;
};

}  // namespace vimo_ui::qt
