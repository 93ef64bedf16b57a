// The look on every widget kind: text contrast in both colour schemes
// measured on the rendered window, a scheme change that reaches everything
// drawn, and fonts in the desktop's family.
#include <gtest/gtest.h>

#include <cstdio>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "contrast.h"
#include "gallery.h"
#include "vimo_ui/qt/host.h"
#include "vimo_ui/qt/style.h"
#include "vimo_ui/qt/views.h"

namespace {

using vimo_ui::qt::ColorScheme;

// Restores the Light scheme when it goes out of scope, even when an ASSERT leaves the test early.
struct SchemeGuard {
  ~SchemeGuard() { vimo_ui::qt::set_color_scheme(ColorScheme::Light); }
};

// Mounts the gallery in a shown window of the given size. It processes events once so that layout
// has run before anything is grabbed.
struct Gallery {
  vimo_ui::qt::EventLoopHost host;
  Gallery(int width, int height) {
    host.set_root(std::make_unique<gallery::GalleryRoot>());
    host.window()->resize(width, height);
    host.window()->show();
    QCoreApplication::processEvents();
  }
  // Processes events again so pending repaints land before the grab. RGB32 gives comparable pixel
  // values.
  QImage shot() {
    QCoreApplication::processEvents();
    return host.window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
};

TEST(Contrast, ratioFollowsTheWcagFormula) {
  EXPECT_NEAR(contrast::ratio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast::ratio(Qt::white, Qt::white), 1.0, 1e-9);
  // Grey 0x76 on white is about 4.54:1, just over the 4.5 needed for body text.
  EXPECT_NEAR(contrast::ratio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

TEST(Contrast, EveryTextMeetsAaInBothSchemesAtBothWidths) {
  SchemeGuard restore;
  for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
    vimo_ui::qt::set_color_scheme(scheme);
    const char* name = scheme == ColorScheme::Dark ? "dark" : "light";
    // A wide and a narrow layout, because the gallery may arrange and clip its texts differently
    // at each width.
    for (const QSize size : {QSize(1280, 1840), QSize(520, 2840)}) {
      Gallery g(size.width(), size.height());
      const QImage shot = g.shot();
      // The window itself is painted in the scheme's colours.
      EXPECT_EQ(QColor(shot.pixel(2, 2)), vimo_ui::qt::colors().window) << name;
      const auto texts = contrast::measure_texts(g.host.window(), shot);
      // Guards against passing with nothing measured, for example if text_rect stopped recognising
      // the widgets.
      ASSERT_GE(texts.size(), 20u) << name << ": the gallery's texts were not found";
      // The lowest ratio seen for each kind of text, starting at 21, the highest possible.
      double body = 21, large = 21;
      for (const auto& t : texts) {
        EXPECT_GE(t.ratio, t.large ? 3.0 : 4.5)
            << name << " " << size.width() << " px: '" << t.text << "' (" << t.where << ") ink "
            << t.ink.name().toStdString() << " on " << t.background.name().toStdString();
        (t.large ? large : body) = std::min(t.large ? large : body, t.ratio);
      }
      std::printf("%s at %d px: %zu texts, lowest body %.2f:1, lowest large %.2f:1\n", name, size.width(), texts.size(),
                  body, large);
    }
  }
}

TEST(Contrast, ASchemeChangeReachesEverythingDrawnAndBackAgain) {
  SchemeGuard restore;
  vimo_ui::qt::set_color_scheme(ColorScheme::Light);
  Gallery g(1280, 1840);
  const QImage light = g.shot();

  vimo_ui::qt::set_color_scheme(ColorScheme::Dark);
  // Without this pump, icons tinted for the old scheme would stay as they were.
  g.host.pump();  // what the launcher asks for after a change: tinted icons follow
  const QImage dark = g.shot();
  // Every label now draws in a colour of the dark scheme.
  int labels = 0;
  for (auto* label : g.host.window()->findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisible()) continue;
    ++labels;
    // Checks the palette colour the label draws with, not its pixels: it must be the dark scheme's
    // text or secondary colour.
    const QColor ink = label->palette().color(label->foregroundRole());
    EXPECT_TRUE(ink == vimo_ui::qt::dark_palette().text || ink == vimo_ui::qt::dark_palette().secondary)
        << label->text().toStdString() << " drawn in " << ink.name().toStdString();
  }
  EXPECT_GT(labels, 10);
  // The icon beside the title is tinted light now.
  QLabel* icon = nullptr;
  for (auto* label : g.host.window()->findChildren<QLabel*>())
    if (!label->pixmap().isNull() && label->accessibleName() == "printer") icon = label;
  ASSERT_NE(icon, nullptr);
  const QImage pixels = icon->pixmap().toImage();
  QColor darkest_ink = Qt::white;
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x)
      if (qAlpha(pixels.pixel(x, y)) == 255) darkest_ink = QColor::fromRgb(pixels.pixel(x, y));
  EXPECT_EQ(darkest_ink.name().toStdString(), vimo_ui::qt::dark_palette().text.name().toStdString());

  vimo_ui::qt::set_color_scheme(ColorScheme::Light);
  g.host.pump();
  // Confirms the dark shot actually differed, so the round-trip comparison below is meaningful.
  EXPECT_NE(light, dark);
  const QImage again = g.shot();
  // An indeterminate progress bar moves with the clock; it is left out.
  QRegion moving;
  // Collects every progress view's rectangle in window coordinates, so those pixels are left out
  // of the comparison.
  for (auto* w : g.host.window()->findChildren<QWidget*>())
    if (dynamic_cast<vimo_ui::qt::ProgressView*>(w))
      moving += QRect(w->mapTo(g.host.window(), QPoint(0, 0)), w->size());
  QRect differs;
  for (int y = 0; y < light.height(); ++y)
    for (int x = 0; x < light.width(); ++x)
      if (light.pixel(x, y) != again.pixel(x, y) && !moving.contains(QPoint(x, y))) differs |= QRect(x, y, 1, 1);
  EXPECT_TRUE(differs.isNull()) << "switching back to light left pixels of the dark scheme at " << differs.x() << ","
                                << differs.y() << " " << differs.width() << "x" << differs.height();
}

TEST(Look, TextFontsKeepTheDesktopsFamilyAtTheDesignsSizes) {
  const QFont before = QApplication::font();
  QFont desktop(QStringLiteral("DejaVu Serif"));
  desktop.setPointSize(11);
  QApplication::setFont(desktop);
  // The desktop font set just above must keep its family, while apply_look sets the design's size
  // of 14 px.
  vimo_ui::qt::apply_look(*static_cast<QApplication*>(QCoreApplication::instance()), ColorScheme::Light);
  EXPECT_EQ(QApplication::font().family(), "DejaVu Serif");
  EXPECT_EQ(QApplication::font().pixelSize(), 14);
  const QFont heading = vimo_ui::qt::text_font(vimo_ui::TextStyle::Heading, 28);
  const QFont secondary = vimo_ui::qt::text_font(vimo_ui::TextStyle::Secondary, 13);
  EXPECT_EQ(heading.family(), "DejaVu Serif");
  EXPECT_EQ(heading.pixelSize(), 28);
  EXPECT_GE(heading.weight(), QFont::DemiBold);
  EXPECT_EQ(secondary.family(), "DejaVu Serif");
  EXPECT_EQ(secondary.pixelSize(), 13);
  // Restores the application font so later tests see the original one.
  QApplication::setFont(before);
}

}  // namespace
