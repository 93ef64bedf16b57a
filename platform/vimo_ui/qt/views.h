// Painted widgets for the kinds Qt has no ready widget for: surfaces,
// buttons, progress bars, an RGBA image scaled to its box, a page placeholder.
#pragma once

#include <optional>

#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "vimo_ui/widgets.h"

namespace vimo_ui::qt {

// A painted surface: a card, a banner in one of three tones, a divider line,
// or nothing (a plain container). Painted directly rather than through a
// style sheet, which would cost every widget of a screen a style lookup.
class Surface : public QFrame {
 public:
  enum class Look { None, Card, Success, Warning, Error, Divider };
  explicit Surface(Look look, QWidget* parent = nullptr);
  void set_look(Look look);
  Look look() const { return look_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Look look_;
};

// The toolkit's push button: 44 px action, icon, emphasised and plain
// buttons, and the segments of a segmented control.
class ToolkitButton : public QPushButton {
 public:
  enum class Look { Action, Emphasised, Plain, Segment };
  enum class Segment { Only, First, Middle, Last };
  ToolkitButton(Look look, QWidget* parent = nullptr);
  void set_segment(Segment position);
  Look look() const { return look_; }

  QSize sizeHint() const override;
  // Narrower than the label when the row has no room: the label is then
  // elided in the middle, its full text kept as tooltip and accessible name.
  QSize minimumSizeHint() const override;
  // The label is drawn shortened at the current width.
  bool elided() const;
  // Shows the full label as tooltip while it is elided; after a change of label.
  void sync_tooltip();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  // Enter presses the focused button, as Space does.
  void keyPressEvent(QKeyEvent*) override;

 private:
  int label_room() const;
  int label_width() const;  // the whole label's advance

  Look look_;
  Segment segment_ = Segment::Only;
  mutable QString measured_text_;
  mutable QFont measured_font_;
  mutable int measured_width_ = 0;
};

// A slim rounded bar showing a fraction, or, when there is none, a segment
// sweeping across it. Unlike QProgressBar it never repaints synchronously,
// so a screen of them updates in one paint.
class ProgressView : public QWidget {
 public:
  explicit ProgressView(QWidget* parent = nullptr);
  // nullopt: indeterminate. The fraction is shown clamped to 0..1.
  void set_fraction(std::optional<double> fraction);
  std::optional<double> fraction() const { return fraction_; }
  QSize sizeHint() const override { return {160, 8}; }
  QSize minimumSizeHint() const override { return {24, 8}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  std::optional<double> fraction_ = 0.0;
  QTimer sweep_;
};

// An image over a shared RGBA buffer (width * height * 4 bytes), without
// copying it: the image keeps the buffer alive and never writes to it. A
// null image when the buffer is missing or shorter than the sizes claim.
QImage image_over(const Pixels& rgba, std::uint32_t width, std::uint32_t height);

// An image at its own size, scaled down (never up) to fit the widget's box,
// keeping its proportions.
class ImageView : public QWidget {
 public:
  explicit ImageView(QWidget* parent = nullptr);
  void set_image(QImage image);
  const QImage& image() const { return image_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // inset: room kept around the image on every side (for handles drawn on its edges).
  explicit ImageView(int inset, QWidget* parent);
  void paintEvent(QPaintEvent*) override;
  // Where the image is drawn inside the widget, keeping its proportions.
  QRectF image_rect() const;

  QImage image_;
  QImage scaled_;               // the image at its last drawn size
  std::optional<bool> opaque_;  // whether image_ has no transparent pixel, once asked

 private:
  // image_, or the same pixels in a format Qt scales faster to the same result.
  QImage scaling_source();
  int inset_ = 0;
};

class PagePreviewView : public QWidget {
 public:
  explicit PagePreviewView(QWidget* parent = nullptr);
  void set_page(const QString& label, std::uint32_t page, std::uint32_t count);
  QString caption() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_;
  std::uint32_t page_ = 1;
  std::uint32_t count_ = 1;
};

}  // namespace vimo_ui::qt
