// A plain-text label that keeps its text inside its box and measures it once.
//
// Text never runs past the label's edge: it wraps at word boundaries and a
// word longer than the line (a file or queue name without spaces) breaks
// anywhere. A single-line label (a card title) elides in the middle instead,
// with the full text as tooltip and accessible name.
//
// Texts come from the print service, scanners and file names, so the shown
// text is a display form (shown_text): the explicit embedding, override and
// isolate controls are removed and a text with right-to-left letters is
// isolated, so that a right-to-left override in a job title cannot reorder
// what the user reads.
// text() stays the string the program gave.
//
// Measuring wrapped text was most of the cost of showing a screen: the
// nested layouts of a screen ask a label for its height at the same widths
// many times over. TextLabel lays its text out once at no width limit (its
// natural size), once for its longest word, and at most twice more for the
// preferred size, which it takes as QLabel does, from a trial width of 80
// average characters narrowed while the text stays short. The height for any
// width at least the natural width is the natural height; narrower widths
// are laid out and the last few answers kept.
#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QLabel>

namespace vimo_ui::qt {

// An untrusted text without the explicit direction controls U+202A..U+202E
// and U+2066..U+2069, for places that show a text as a whole line (a
// dropdown's choices).
QString without_direction_controls(const QString& text);
// The form of an untrusted text that is drawn: without the direction
// controls, line breaks as line separators, trailing blanks dropped, and
// first-strong isolated when it holds right-to-left letters.
QString shown_text(const QString& text);

class TextLabel : public QLabel {
 public:
  explicit TextLabel(QWidget* parent = nullptr);

  // One line, elided in the middle when the box is narrower than the text.
  void set_single_line(bool single);
  bool single_line() const { return single_line_; }
  // The single line is drawn shortened at the current width.
  bool elided() const;
  // Shows the full text as tooltip while it is elided; after a change of text.
  void sync_tooltip();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return !single_line_; }
  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Measure {
    // What the numbers were measured for; QLabel::setText is not virtual,
    // so a change of text is noticed here.
    QString text;
    Qt::Alignment alignment;
    int maximum_width = 0;

    QString shown;
    QSize natural;  // laid out at no width limit
    QSize hint;     // at the trial width for the preferred size
    int minimum_width = 0;
  };

  const Measure& measure() const;
  void forget() const;
  // The size of the shown text wrapped at `width`.
  QSize laid_out(const QString& shown, int width) const;

  bool single_line_ = false;
  mutable std::optional<Measure> measure_;
  mutable std::array<std::pair<int, int>, 4> heights_;  // width, height
  mutable std::size_t next_height_ = 0;
};

}  // namespace vimo_ui::qt
