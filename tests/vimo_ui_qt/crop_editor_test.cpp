// The crop editor: the frame's rules, and the editor as the renderer mounts
// it (mouse, keyboard, its cell, the shared page buffer).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vimo_ui/qt/crop_editor.h"
#include "vimo_ui/qt/renderer.h"
#include "vimo_ui/widgets.h"

namespace {

using namespace vimo_ui;
using qt::CropEditorView;
using qt::CropPart;

// The program's own test before it crops: a frame it would refuse.
bool croppable(const CropSelection& s) {
  // At least 0.05 of the page in each direction, with every edge a finite number within 0 to 1.
  return std::isfinite(s.left) && std::isfinite(s.top) && std::isfinite(s.right) && std::isfinite(s.bottom) &&
         s.bottom - s.top >= 0.05 && s.right - s.left >= 0.05 && s.left >= 0 && s.top >= 0 && s.right <= 1 &&
         s.bottom <= 1;
}

// Tolerance defaults to near-exact; drag tests pass 0.01 because pixel positions round.
void expect_near(const CropSelection& got, const CropSelection& want, const std::string& what,
                 double tolerance = 1e-9) {
  EXPECT_NEAR(got.left, want.left, tolerance) << what;
  EXPECT_NEAR(got.top, want.top, tolerance) << what;
  EXPECT_NEAR(got.right, want.right, tolerance) << what;
  EXPECT_NEAR(got.bottom, want.bottom, tolerance) << what;
}

TEST(CropFrame, EachPartMovesOnlyItsEdgesWithinThePageAndTheMinimum) {
  // Starts at 0.4 of the page in each direction, which leaves room to move both ways.
  const CropSelection start{0.2, 0.3, 0.6, 0.7};
  struct Case {
    const char* name;
    CropPart part;
    double dx, dy;
    CropSelection want;
  };
  // For example, body by (-0.5, 0.9): left would reach -0.3 and bottom 1.6, so both are clamped
  // while the size is kept. Left by 0.9 would pass the right edge at 0.6, so it stops at 0.6 -
  // 0.05 = 0.55.
  const std::vector<Case> cases = {
      {"body moves whole", CropPart::Body, 0.1, -0.1, {0.3, 0.2, 0.7, 0.6}},
      {"body stops at the page edge, keeping its size", CropPart::Body, -0.5, 0.9, {0.0, 0.6, 0.4, 1.0}},
      {"top-left corner", CropPart::TopLeft, -0.1, -0.2, {0.1, 0.1, 0.6, 0.7}},
      {"top edge ignores sideways", CropPart::Top, 0.3, 0.1, {0.2, 0.4, 0.6, 0.7}},
      {"top-right corner", CropPart::TopRight, 0.1, 0.1, {0.2, 0.4, 0.7, 0.7}},
      {"right edge", CropPart::Right, 0.2, 0.5, {0.2, 0.3, 0.8, 0.7}},
      {"bottom-right corner past the page", CropPart::BottomRight, 2.0, 2.0, {0.2, 0.3, 1.0, 1.0}},
      {"bottom edge", CropPart::Bottom, 0.0, -0.1, {0.2, 0.3, 0.6, 0.6}},
      {"bottom-left corner", CropPart::BottomLeft, -0.2, 0.1, {0.0, 0.3, 0.6, 0.8}},
      {"left edge past the page", CropPart::Left, -1.0, 0.0, {0.0, 0.3, 0.6, 0.7}},
      {"left edge onto the right stops at the minimum", CropPart::Left, 0.9, 0.0, {0.55, 0.3, 0.6, 0.7}},
      {"top-left corner through the frame", CropPart::TopLeft, 1.0, 1.0, {0.55, 0.65, 0.6, 0.7}},
      {"bottom edge onto the top", CropPart::Bottom, 0.0, -1.0, {0.2, 0.3, 0.6, 0.35}},
      {"a move that is not a number changes nothing", CropPart::Right, std::nan(""), 0.0, start},
  };
  for (const Case& c : cases) {
    // Every result must also pass the program's own check, not only match the expected numbers.
    const CropSelection got = qt::moved_selection(start, c.part, c.dx, c.dy);
    expect_near(got, c.want, c.name);
    EXPECT_TRUE(croppable(got)) << c.name;
  }
}

TEST(CropFrame, NoSequenceOfMovesMakesAFrameTheProgramWouldRefuse) {
  // Rounding at the minimum or at the page's edge must never leave a frame a
  // hair too narrow: the program refuses anything below 0.05.
  std::mt19937 rng(7);
  // A random part, drawn from the nine enum values the test uses for the eight handles and the
  // body.
  std::uniform_int_distribution<int> part(0, 8);
  std::uniform_real_distribution<double> step(-0.3, 0.3);
  // One step in ten is scaled by 100, up to 30 page widths, to push hard against the page edges
  // and the minimum.
  std::bernoulli_distribution huge(0.1);
  CropSelection s{};
  // ASSERT stops at the first bad frame and reports the move's index. The fixed seed makes that
  // index reproducible.
  for (int i = 0; i < 20000; ++i) {
    const double dx = huge(rng) ? step(rng) * 100 : step(rng);
    const double dy = huge(rng) ? step(rng) * 100 : step(rng);
    s = qt::moved_selection(s, static_cast<CropPart>(part(rng)), dx, dy);
    ASSERT_TRUE(croppable(s)) << "move " << i << ": " << s.left << " " << s.top << " " << s.right << " " << s.bottom;
  }
}

TEST(CropFrame, ProgramValuesAreShownAsAFrameOnThePage) {
  struct Case {
    const char* name;
    CropSelection given;
  };
  const double nan = std::nan("");
  // fitted_selection must turn any input, however malformed, into a frame the program accepts.
  for (const Case& c : {Case{"too narrow", {0.2, 0.2, 0.24, 0.9}}, Case{"reversed", {0.9, 0.8, 0.1, 0.2}},
                        Case{"off the page", {-0.01, -3, 1.5, 2}}, Case{"not numbers", {nan, nan, nan, nan}},
                        Case{"a point at the corner", {1, 1, 1, 1}}}) {
    EXPECT_TRUE(croppable(qt::fitted_selection(c.given))) << c.name;
  }
  // A frame that is already valid comes back unchanged, compared exactly.
  EXPECT_EQ(qt::fitted_selection({0.1, 0.2, 0.55, 0.7}), (CropSelection{0.1, 0.2, 0.55, 0.7})) << "valid is kept";
}

// ---- The editor mounted by the renderer. ----

void send_mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
  // The event's own button is always left. `buttons` says what is still held, so a release passes
  // NoButton.
  QMouseEvent event(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}

void send_key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Sends only the press; the editor is expected to act on presses alone.
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(w, &press);
}

// An editor on a 200×100 page whose bytes are all 0x80, alpha included, in a shared buffer. `cell`
// is the state the editor writes, and `tree` keeps the rendered widgets' description alive.
struct Editor {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  qt::Renderer renderer{window.get()};
  LocalState<CropSelection> cell = local_state(CropSelection{});
  Pixels pixels = std::make_shared<const std::vector<std::uint8_t>>(200 * 100 * 4, 0x80);
  WidgetPtr tree;
  CropEditorView* view = nullptr;

  Editor() {
    window->resize(520, 400);
    window->show();
    show();
    // Null if the renderer mounted something else, which is why the tests ASSERT on it.
    view = dynamic_cast<CropEditorView*>(renderer.widget_at(std::vector<std::size_t>{0}));
  }
  // The editor and, after it, a button to tab to.
  void show() {
    auto e = std::make_unique<ImageCropEditor>();
    e->width = 200;
    e->height = 100;
    e->rgba = pixels;
    e->cell = cell;
    e->label = "Page 1 crop";
    tree = column(std::move(e), button(ButtonKind::Action, "next", "Next"));
    renderer.render(*tree);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // A page point in widget coordinates; the page is drawn at its own size here.
  QPointF at(double fx, double fy) const {
    const QPointF top_left = view->part_position(CropPart::TopLeft);
    const QPointF bottom_right = view->part_position(CropPart::BottomRight);
    const CropSelection s = view->selection();
    const double w = (bottom_right.x() - top_left.x()) / (s.right - s.left);
    const double h = (bottom_right.y() - top_left.y()) / (s.bottom - s.top);
    return {top_left.x() - s.left * w + fx * w, top_left.y() - s.top * h + fy * h};
  }
};

TEST(CropEditor, ShowsThePageFromTheSharedBufferWithoutCopyingIt) {
  Editor e;
  ASSERT_NE(e.view, nullptr);
  EXPECT_EQ(e.view->image().size(), QSize(200, 100));
  // The same data address shows that the image wraps the page buffer rather than copying it.
  EXPECT_EQ(e.view->image().constBits(), e.pixels->data()) << "the image reads the shared buffer itself";
  // The image keeps the buffer alive, whatever happens to the tree.
  std::weak_ptr<const std::vector<std::uint8_t>> weak = e.pixels;
  // Drops the test's pointer and the tree. Only the view's image still owns the buffer.
  e.pixels.reset();
  e.tree.reset();
  ASSERT_FALSE(weak.expired());
  // All four bytes were 0x80, so the pixel reads back with alpha 0x80 too.
  EXPECT_EQ(e.view->image().pixel(10, 10), qRgba(0x80, 0x80, 0x80, 0x80));
  // Rendering another screen unmounts the editor. Its deletion finishes during processEvents, and
  // that releases the last owner.
  e.renderer.render(*column(body("another screen")));
  QApplication::processEvents();
  EXPECT_TRUE(weak.expired()) << "released with the last image";
}

// The page is drawn as the smooth scale of its own pixels, whether it is
// opaque (every scan, scaled by a quicker route) or has transparent pixels.
TEST(PageView, DrawsTheSmoothScaleOfThePixels) {
  const auto page = [](std::uint8_t translucent_alpha) {
    std::vector<std::uint8_t> rgba(400 * 200 * 4);
    std::minstd_rand noise(7);
    // Random colour bytes with opaque alpha. Then every 97th pixel's alpha is set to the argument:
    // 255 keeps the page fully opaque, 0x40 makes some pixels translucent.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(noise());
    for (std::size_t i = 3; i < rgba.size(); i += 4 * 97) rgba[i] = translucent_alpha;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba));
  };
  for (const std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{0x40}}) {
    const Pixels pixels = page(alpha);
    const QImage image = qt::image_over(pixels, 400, 200);
    qt::ImageView view;
    view.set_image(image);
    view.resize(100, 50);  // the page's proportions, so it fills the view
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The reference is the window colour with the smoothly scaled image drawn over it, so
    // translucent pixels blend the same way the view's do.
    QImage want(view.size(), QImage::Format_RGB32);
    want.fill(view.palette().color(QPalette::Window));
    QPainter painter(&want);
    painter.drawImage(QPointF(0, 0), image.scaled(view.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.end();
    EXPECT_EQ(shown, want) << "alpha " << int(alpha);
  }
}

TEST(CropEditor, DraggingWritesTheCellAsItGoes) {
  Editor e;
  ASSERT_NE(e.view, nullptr);
  // The cell's version counts writes. Later checks measure how many each step adds.
  const std::uint64_t version = e.cell->version();

  // Drag the bottom-right corner half-way in: each move is written at once.
  send_mouse(e.view, QEvent::MouseButtonPress, e.view->part_position(CropPart::BottomRight), Qt::LeftButton);
  const QPointF three_quarters = e.at(0.75, 0.75);
  const QPointF half = e.at(0.5, 0.5);
  send_mouse(e.view, QEvent::MouseMove, three_quarters, Qt::LeftButton);
  // Each move writes the cell once, during the drag, not only on release.
  EXPECT_EQ(e.cell->version(), version + 1);
  expect_near(e.cell->get(), {0, 0, 0.75, 0.75}, "while dragging", 0.01);
  send_mouse(e.view, QEvent::MouseMove, half, Qt::LeftButton);
  EXPECT_EQ(e.cell->version(), version + 2);
  send_mouse(e.view, QEvent::MouseButtonRelease, half, Qt::NoButton);
  EXPECT_EQ(e.cell->version(), version + 2) << "releasing writes nothing more";
  expect_near(e.cell->get(), {0, 0, 0.5, 0.5}, "after the drag", 0.01);

  // The body dragged far to the right stops at the page's edge, keeping its size.
  send_mouse(e.view, QEvent::MouseButtonPress, e.view->part_position(CropPart::Body), Qt::LeftButton);
  // 900 px is far beyond the 200 px page, so the body must be stopped at the page's edge.
  send_mouse(e.view, QEvent::MouseMove, e.view->part_position(CropPart::Body) + QPointF(900, 0), Qt::LeftButton);
  send_mouse(e.view, QEvent::MouseButtonRelease, QPointF(), Qt::NoButton);
  EXPECT_NEAR(e.cell->get().right, 1.0, 1e-9);
  // The frame keeps its 0.5 width against the right edge, so left lands at 0.5.
  EXPECT_NEAR(e.cell->get().left, 0.5, 0.01);

  // Dragging the left edge onto the right one stops at the minimum width.
  send_mouse(e.view, QEvent::MouseButtonPress, e.view->part_position(CropPart::Left), Qt::LeftButton);
  // 1.2 of the page is past the right edge, so left stops at the minimum width from it.
  send_mouse(e.view, QEvent::MouseMove, e.at(1.2, 0.3), Qt::LeftButton);
  send_mouse(e.view, QEvent::MouseButtonRelease, QPointF(), Qt::NoButton);
  EXPECT_GE(e.cell->get().right - e.cell->get().left, qt::min_crop_fraction);
  EXPECT_NEAR(e.cell->get().right - e.cell->get().left, qt::min_crop_fraction, 1e-9);
}

TEST(CropEditor, EightHandlesEachTakeHoldOfTheirOwnEdges) {
  struct Case {
    CropPart part;
    CropSelection want;  // after dragging that handle a tenth of the page right and down
  };
  const CropSelection start{0.2, 0.2, 0.8, 0.8};
  const std::vector<Case> cases = {
      {CropPart::TopLeft, {0.3, 0.3, 0.8, 0.8}},     {CropPart::Top, {0.2, 0.3, 0.8, 0.8}},
      {CropPart::TopRight, {0.2, 0.3, 0.9, 0.8}},    {CropPart::Right, {0.2, 0.2, 0.9, 0.8}},
      {CropPart::BottomRight, {0.2, 0.2, 0.9, 0.9}}, {CropPart::Bottom, {0.2, 0.2, 0.8, 0.9}},
      {CropPart::BottomLeft, {0.3, 0.2, 0.8, 0.9}},  {CropPart::Left, {0.3, 0.2, 0.8, 0.8}},
      {CropPart::Body, {0.3, 0.3, 0.9, 0.9}},
  };
  Editor e;
  ASSERT_NE(e.view, nullptr);
  for (const Case& c : cases) {
    // Each case resets the frame and re-renders, so every handle is dragged from the same start.
    e.cell->set(start);
    e.show();
    const QPointF from = e.view->part_position(c.part);
    // The widget-space offset for a tenth of the page in both directions.
    const QPointF by = e.at(0.3, 0.3) - e.at(0.2, 0.2);
    send_mouse(e.view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send_mouse(e.view, QEvent::MouseMove, from + by, Qt::LeftButton);
    send_mouse(e.view, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
    // After release, the part stays the one that was grabbed at the press.
    EXPECT_EQ(e.view->active_part(), c.part);
    expect_near(e.cell->get(), c.want, "part " + std::to_string(static_cast<int>(c.part)), 0.01);
  }
}

// One Tab stop: Space and Shift+Space walk the parts, Tab leaves at once.
TEST(CropEditor, ArrowKeysNudgeThePartInHandSpaceWalksThePartsAndTabLeaves) {
  Editor e;
  ASSERT_NE(e.view, nullptr);
  e.cell->set(CropSelection{0.2, 0.2, 0.8, 0.8});
  e.show();
  e.view->setFocus(Qt::TabFocusReason);
  // Gaining focus by Tab puts the whole frame in hand.
  ASSERT_EQ(e.view->active_part(), CropPart::Body);

  send_key(e.view, Qt::Key_Right);
  // An arrow key moves 0.01 of the page; with Shift it moves 0.1, as the next step shows.
  expect_near(e.cell->get(), {0.21, 0.2, 0.81, 0.8}, "small step moves the body");
  send_key(e.view, Qt::Key_Up, Qt::ShiftModifier);
  expect_near(e.cell->get(), {0.21, 0.1, 0.81, 0.7}, "Shift: a larger step");

  // Space: the eight handles in turn, then the body again.
  std::vector<CropPart> visited;
  // Nine Space presses visit the eight handles clockwise from top-left and then return to the
  // body. Focus stays in the editor throughout.
  for (int i = 0; i < 9; ++i) {
    send_key(e.view, Qt::Key_Space);
    visited.push_back(e.view->active_part());
  }
  EXPECT_EQ(visited, (std::vector<CropPart>{CropPart::TopLeft, CropPart::Top, CropPart::TopRight, CropPart::Right,
                                            CropPart::BottomRight, CropPart::Bottom, CropPart::BottomLeft,
                                            CropPart::Left, CropPart::Body}));
  EXPECT_TRUE(e.view->hasFocus());
  // Shift+Space steps back one part: from the body to the left handle.
  send_key(e.view, Qt::Key_Space, Qt::ShiftModifier);
  ASSERT_EQ(e.view->active_part(), CropPart::Left);
  send_key(e.view, Qt::Key_Left, Qt::ShiftModifier);
  // Shift+Left moves the left edge alone by 0.1, from 0.21 to 0.11.
  expect_near(e.cell->get(), {0.11, 0.1, 0.81, 0.7}, "the left handle moves only the left edge");
  send_key(e.view, Qt::Key_Down);
  expect_near(e.cell->get(), {0.11, 0.1, 0.81, 0.7}, "the left handle ignores up and down");
  send_key(e.view, Qt::Key_Tab);
  EXPECT_FALSE(e.view->hasFocus()) << "Tab leaves the editor whatever part is in hand";
  // Tab moves focus straight to the "next" button, even with a handle in hand.
  EXPECT_EQ(QApplication::focusWidget(), e.renderer.widget_for_control("next"));

  // Back with Shift+Tab: the whole frame in hand again.
  e.view->setFocus(Qt::BacktabFocusReason);
  // Coming back by Shift+Tab also starts with the body in hand, not the handle held before.
  ASSERT_EQ(e.view->active_part(), CropPart::Body);
  // Nudging the left handle into the right one stops at the minimum.
  send_key(e.view, Qt::Key_Space, Qt::ShiftModifier);
  // Twenty large steps of 0.1 would carry the left edge far past the right one. It must stop at
  // the minimum width.
  for (int i = 0; i < 20; ++i) send_key(e.view, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_GE(e.cell->get().right - e.cell->get().left, qt::min_crop_fraction);
}

TEST(CropEditor, AProgramResetShowsAtTheNextRenderEvenMidDrag) {
  Editor e;
  ASSERT_NE(e.view, nullptr);
  send_mouse(e.view, QEvent::MouseButtonPress, e.view->part_position(CropPart::TopLeft), Qt::LeftButton);
  send_mouse(e.view, QEvent::MouseMove, e.at(0.3, 0.3), Qt::LeftButton);
  // The press and a move have started a drag, which the reset below must end.
  ASSERT_TRUE(e.view->dragging());
  // The program resets the frame (say a new page arrived); the next render shows it.
  e.cell->set(CropSelection{});
  // Re-rendering with the reset cell replaces the frame shown, even in the middle of a drag.
  e.show();
  EXPECT_EQ(e.view->selection(), CropSelection{});
  EXPECT_FALSE(e.view->dragging()) << "the reset ends the drag";
  const std::uint64_t version = e.cell->version();
  // Moves left over from the old drag must not write to the cell.
  send_mouse(e.view, QEvent::MouseMove, e.at(0.6, 0.6), Qt::LeftButton);
  EXPECT_EQ(e.cell->version(), version) << "the rest of the old drag writes nothing";
  send_mouse(e.view, QEvent::MouseButtonRelease, QPointF(), Qt::NoButton);
}

TEST(CropEditor, RefusedWriteShowsTheCellsFrameAgain) {
  bool allow = true;
  Editor e;
  // A cell whose WakeHandle answers `allow`. The test expects a write to change nothing while it
  // returns false. show() mounts this new cell.
  e.cell = local_state(CropSelection{0.1, 0.1, 0.9, 0.9}, WakeHandle([&] { return allow; }));
  e.show();
  ASSERT_NE(e.view, nullptr);
  allow = false;
  e.view->setFocus(Qt::TabFocusReason);
  send_key(e.view, Qt::Key_Right);
  EXPECT_EQ(e.cell->get(), (CropSelection{0.1, 0.1, 0.9, 0.9}));
  // The refused nudge leaves both the cell and the view's frame at the cell's value.
  EXPECT_EQ(e.view->selection(), (CropSelection{0.1, 0.1, 0.9, 0.9}));
}

}  // namespace
