// The form controls and pictures as a user and assistive technology meet
// them: names, ranges and steps, and images fitted to their boxes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "vimo_ui/qt/number_field.h"
#include "vimo_ui/qt/renderer.h"
#include "vimo_ui/widgets.h"

namespace {

using namespace vimo_ui;

// Holds a window and a renderer for it. show() renders a tree and processes events three times, so
// layout and painting triggered from earlier passes settle before the test inspects anything.
struct Screen {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  qt::Renderer renderer{window.get()};
  explicit Screen(int width = 520, int height = 600) {
    window->resize(width, height);
    window->show();
  }
  void show(const Widget& tree) {
    renderer.render(tree);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }
  // A one-element path is the i-th child of the root column.
  QWidget* at(std::size_t i) const { return renderer.widget_at(std::vector<std::size_t>{i}); }
};

// The name as assistive technology reads it; empty when the widget has no accessible interface.
QString accessible_name(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name) : QString();
}

// A solid red picture, so that what is drawn of it can be found in a grab.
Pixels red(std::uint32_t width, std::uint32_t height) {
  // Four bytes per pixel (RGBA), all zero at first. Only the red and alpha bytes are set to 255,
  // giving opaque red.
  auto data = std::make_shared<std::vector<std::uint8_t>>(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < data->size(); i += 4) {
    (*data)[i] = 255;
    (*data)[i + 3] = 255;
  }
  return data;
}

std::unique_ptr<Image> picture(std::uint32_t width, std::uint32_t height, std::string label) {
  auto i = std::make_unique<Image>();
  i->width = width;
  i->height = height;
  i->rgba = red(width, height);
  i->label = std::move(label);
  return i;
}

TEST(Controls, EachControlAndPictureHasAnAccessibleName) {
  auto dropdown = std::make_unique<Dropdown>();
  dropdown->id = "printer";
  dropdown->label = "Printer";
  dropdown->placeholder = "Choose a printer";
  auto copies = std::make_unique<NumberInput>();
  copies->id = "copies";
  copies->label = "Number of copies";
  copies->cell = local_state(1.0);
  auto toggle = std::make_unique<Toggle>();
  toggle->id = "both";
  toggle->label = "Print on both sides";
  toggle->cell = local_state(false);
  auto named_group = std::make_unique<ToggleGroup>();
  // This group has a label. The next one has none, and its control_id is expected to serve as its
  // name instead.
  named_group->control_id = "pagora.scan.resolution";
  named_group->label = "Quality";
  named_group->labels = {"150 dpi", "300 dpi"};
  named_group->cell = local_state<std::uint32_t>(0);
  auto unnamed_group = std::make_unique<ToggleGroup>();
  unnamed_group->control_id = "pagora.scan.color";
  unnamed_group->labels = {"Color", "Grayscale"};
  unnamed_group->cell = local_state<std::uint32_t>(0);
  auto crop = std::make_unique<ImageCropEditor>();
  crop->width = 20;
  crop->height = 20;
  crop->rgba = red(20, 20);
  crop->cell = local_state(CropSelection{});

  auto tree = column(std::move(dropdown), std::move(copies), std::move(toggle), std::move(named_group),
                     std::move(unnamed_group), picture(40, 30, "Preview of Report.pdf"), std::move(crop));
  Screen screen;
  screen.show(*tree);
  struct Case {
    const char* what;
    QWidget* widget;
    const char* name;
  };
  // For the dropdown and number field, the name sits on the inner Qt control, so findChild reaches
  // it. The other names sit on the mounted widget itself.
  const std::vector<Case> cases = {
      {"dropdown", screen.at(0)->findChild<QComboBox*>(), "Printer"},
      {"number field", screen.at(1)->findChild<qt::NumberField*>(), "Number of copies"},
      {"toggle", screen.at(2), "Print on both sides"},
      {"segmented control with a label", screen.at(3), "Quality"},
      {"segmented control without one", screen.at(4), "pagora.scan.color"},
      {"a segment", screen.at(3)->findChildren<QAbstractButton*>().value(1), "300 dpi"},
      {"image", screen.at(5), "Preview of Report.pdf"},
      {"crop editor", screen.at(6), "Crop frame"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.widget, nullptr) << c.what;
    EXPECT_EQ(accessible_name(c.widget), QString::fromUtf8(c.name)) << c.what;
  }
  // cases[5] is the second segment, "300 dpi". Clicking it should make it checked.
  QAccessibleInterface* segment = QAccessible::queryAccessibleInterface(cases[5].widget);
  ASSERT_NE(segment, nullptr);
  EXPECT_FALSE(segment->state().checked);
  QTest::mouseClick(static_cast<QAbstractButton*>(cases[5].widget), Qt::LeftButton);
  EXPECT_TRUE(segment->state().checked) << "the chosen segment is announced as checked";
  EXPECT_FALSE(accessible_name(screen.at(6)).isEmpty());
  // The crop editor's description gives the frame's edges; here, with the cell's value, it
  // includes "right 100%".
  EXPECT_TRUE(screen.at(6)->accessibleDescription().contains("right 100%"));
}

TEST(Controls, NumberFieldKeepsItsRangeAndStep) {
  auto cell = local_state(1.0);
  auto field = std::make_unique<NumberInput>();
  field->id = "copies";
  field->label = "Copies";
  field->cell = cell;
  field->minimum = 1;
  field->maximum = 5;
  field->step = 2;
  auto tree = column(std::move(field));
  Screen screen;
  screen.show(*tree);
  auto* spin = screen.at(0)->findChild<qt::NumberField*>();
  ASSERT_NE(spin, nullptr);
  std::vector<double> seen;
  // The steps from minimum 1 by 2 are 1, 3 and 5. Up goes 1→3→5, then stays at the maximum 5.
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(spin, Qt::Key_Up);
    seen.push_back(cell->get());
  }
  EXPECT_EQ(seen, (std::vector<double>{3, 5, 5}));
  // Four downs from 5 go 3, 1, 1, 1; the field never drops below the minimum.
  for (int i = 0; i < 4; ++i) QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(cell->get(), 1.0);
  EXPECT_EQ(spin->decimals(), 0) << "whole steps from a whole minimum show whole numbers";
}

// Nothing typed is refused or dropped; the cell holds what the text reads
// as, and Enter settles the field in its range and on its steps.
TEST(Controls, NumberFieldKeepsWhatIsTypedAndSettlesOnEnter) {
  struct Row {
    const char* typed;
    double held;
    const char* settled;
  };
  // What was typed, what the cell holds before Enter, and the text after Enter. With minimum 1,
  // maximum 5 and step 2, 100 settles on 5 and -3 on 1. 2 settles on 1 and 4 on 5. Text that is
  // not a number, including empty text, holds NaN and settles on the minimum.
  const Row rows[] = {{"100", 100, "5"}, {"-3", -3, "1"}, {"2", 2, "1"},
                      {"4", 4, "5"},     {"x", NAN, "1"}, {"", NAN, "1"}};
  for (const Row& r : rows) {
    auto cell = local_state(3.0);
    auto field = std::make_unique<NumberInput>();
    field->id = "copies";
    field->label = "Copies";
    field->cell = cell;
    field->minimum = 1;
    field->maximum = 5;
    field->step = 2;
    auto tree = column(std::move(field));
    Screen screen;
    screen.show(*tree);
    auto* spin = screen.at(0)->findChild<qt::NumberField*>();
    ASSERT_NE(spin, nullptr);
    auto* edit = spin->findChild<QLineEdit*>();
    // Select all and Backspace clear the starting "3", so the keys typed next are the whole text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, r.typed);
    EXPECT_EQ(edit->text().toStdString(), r.typed);
    // NaN never equals itself, so the NaN rows are compared with isnan instead of ==.
    EXPECT_TRUE(cell->get() == r.held || (std::isnan(cell->get()) && std::isnan(r.held))) << r.typed;
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text().toStdString(), r.settled) << r.typed;
    EXPECT_EQ(cell->get(), std::stod(r.settled)) << r.typed;
  }
}

// The drawn picture's box, found by its red pixels in a grab of the view.
QRect drawn_box(QWidget* view) {
  const QImage shot = view->grab().toImage();
  QRect box;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixelColor(x, y).red() > 200 && shot.pixelColor(x, y).green() < 60) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(Controls, ImageIsScaledDownToFitItsBoxKeepingItsShapeAndNeverUp) {
  struct Case {
    const char* what;
    std::uint32_t width, height;
    int box_width;
    QSize drawn;
  };
  // 400×200 in a 180 px box becomes 180×90. 300×600 in 150 becomes 150×300. 100×50 in a 400 px box
  // stays 100×50, because pictures are never enlarged.
  for (const Case& c : {Case{"wide picture in a narrow box", 400, 200, 180, {180, 90}},
                        Case{"tall picture in a narrow box", 300, 600, 150, {150, 300}},
                        Case{"small picture in a wide box", 100, 50, 400, {100, 50}}}) {
    auto box = container(picture(c.width, c.height, c.what));
    box->fixed_width = c.box_width;
    auto tree = column(std::move(box));
    Screen screen(520, 700);
    screen.show(*tree);
    // Path {0, 0} is the picture inside the container, the column's first child.
    QWidget* view = screen.renderer.widget_at(std::vector<std::size_t>{0, 0});
    ASSERT_NE(view, nullptr) << c.what;
    const QRect drawn = drawn_box(view);
    // One pixel of slack allows for rounding when scaling.
    EXPECT_NEAR(drawn.width(), c.drawn.width(), 1) << c.what;
    EXPECT_NEAR(drawn.height(), c.drawn.height(), 1) << c.what;
  }
}

}  // namespace
