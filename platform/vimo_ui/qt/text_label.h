// A plain-text, word-wrapped label that measures its text once.
//
// Measuring wrapped text was most of the cost of showing a screen: QLabel
// lays its text out again (shaping every glyph) for each of its size hints
// and for every width a layout asks its height at, and the nested layouts of
// a screen ask a label for its height at the same widths many times over. On
// the dashboard with 50 printers that was about 2,500 text layouts for 260
// labels, more than half of the first mount.
//
// TextLabel answers the same numbers QLabel would, from fewer layouts per
// text and font: one at no width limit (the text's natural size), one at
// width 0 (its longest unbreakable run, the minimum width), and at most two
// more for the preferred size, which QLabel takes from a narrower trial
// width. The height for any width at least the natural width is the natural
// height, with no layout at all; narrower widths ask QLabel and keep the
// last few answers. Labels QLabel lays out another way (a margin, an indent,
// a frame, rich text, selectable text, no word wrap), empty ones and texts
// with tabs are left to QLabel entirely. The tests hold the answers to
// QLabel's over a table of texts, fonts, alignments and widths.
#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QLabel>

namespace vimo_ui::qt {

class TextLabel : public QLabel {
 public:
  explicit TextLabel(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  struct Measure {
    // What the numbers were measured for; QLabel::setText is not virtual,
    // so a change of text is noticed here.
    QString text;
    Qt::Alignment alignment;
    int maximum_width = 0;

    QSize natural;  // laid out at no width limit
    QSize hint;     // at QLabel's trial width for the preferred size
    int minimum_width = 0;
  };

  bool measurable() const;
  const Measure& measure() const;
  void forget() const;

  mutable std::optional<Measure> measure_;
  mutable std::array<std::pair<int, int>, 4> heights_;  // width, height
  mutable std::size_t next_height_ = 0;
};

}  // namespace vimo_ui::qt
