// The crop editor: a page with a crop frame over it. The frame has eight
// handles (corners and edge middles) and a body; the user drags a handle to
// move its edges or the body to move the whole frame, or moves the part in
// hand with the arrow keys (Shift: larger steps), Space and Shift+Space
// taking the next or previous part. The editor is one Tab stop. Every change is
// passed on at once, while dragging too, and no change makes the frame
// narrower or lower than min_crop_fraction of the page: a frame the program
// would refuse to crop cannot be made here.
#pragma once

#include <cstdint>
#include <functional>

#include <QPointF>

#include "vimo_ui/local_state.h"
#include "vimo_ui/qt/views.h"

namespace vimo_ui::qt {

// The smallest width and height of a frame, as a fraction of the page.
constexpr double min_crop_fraction = 0.05;

// What a drag or a key moves, in the order Space visits them.
enum class CropPart : std::uint8_t { Body, TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

// A frame kept on the page, ordered and at least min_crop_fraction wide and
// tall (in double arithmetic too: right - left >= min_crop_fraction holds
// exactly); non-finite values count as the page's edges.
CropSelection fitted_selection(CropSelection s);

// `s` with `part` moved by (dx, dy) fractions of the page: the body keeps
// its size and stays on the page; a handle moves only its own edges, up to
// the page's edges and no nearer to the opposite edge than the minimum.
CropSelection moved_selection(CropSelection s, CropPart part, double dx, double dy);

class CropEditorView : public ImageView {
 public:
  // Arrow-key steps, as fractions of the page.
  static constexpr double small_step = 0.01;
  static constexpr double large_step = 0.1;

  explicit CropEditorView(QWidget* parent = nullptr);

  // Shows a frame given by the program; it ends a drag in progress.
  void set_selection(const CropSelection& selection);
  const CropSelection& selection() const { return selection_; }
  // Called with the new frame on every change the user makes.
  void set_on_change(std::function<void(const CropSelection&)> fn) { on_change_ = std::move(fn); }

  CropPart active_part() const { return active_; }
  bool dragging() const { return dragging_; }
  // Where a part sits in the widget: a handle's centre, or the body's centre.
  QPointF part_position(CropPart part) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;

 private:
  QRectF frame_rect() const;
  // The part under a point, or nothing when it is off the frame.
  std::optional<CropPart> part_at(const QPointF& pos) const;
  void change(const CropSelection& s);
  void describe();

  CropSelection selection_;
  CropSelection drag_start_;
  QPointF press_;
  CropPart active_ = CropPart::Body;
  bool dragging_ = false;
  std::function<void(const CropSelection&)> on_change_;
};

}  // namespace vimo_ui::qt
