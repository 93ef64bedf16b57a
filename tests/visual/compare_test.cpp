// The comparer ignores rendering noise and catches what a person would see:
// a control that moved or vanished, an icon gone, a colour changed.
#include <gtest/gtest.h>

#include <random>

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "compare.h"

namespace {

struct Scene {
  QPoint button{40, 120};
  bool icon = true;
  QColor accent{0x25, 0x63, 0xeb};
  double text_x = 40;  // sub-pixel positions move antialiasing, not content
};

// A window-like picture: a title, a card, a button with an icon and a label.
QImage draw(const Scene& s) {
  QImage image(640, 400, QImage::Format_RGB32);
  image.fill(QColor(0xf5, 0xf6, 0xf8));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QFont title;
  title.setPixelSize(28);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0x1f, 0x29, 0x37));
  p.drawText(QPointF(s.text_x, 50), "Pagora");
  p.setPen(QColor(0xe3, 0xe6, 0xea));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(30.5, 80.5, 560, 260), 12, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(s.accent);
  p.drawRoundedRect(QRectF(s.button, QSizeF(180, 44)), 8, 8);
  if (s.icon) {
    p.setPen(QPen(Qt::white, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(s.button + QPointF(14, 12), QSizeF(18, 18)));
    p.drawLine(s.button + QPointF(18, 21), s.button + QPointF(28, 21));
  }
  QFont body;
  body.setPixelSize(14);
  p.setFont(body);
  p.setPen(Qt::white);
  p.drawText(QPointF(s.button.x() + 44 + (s.text_x - 40), s.button.y() + 27), "Print a document");
  return image;
}

int changed_blocks(const Scene& a, const Scene& b) {
  return visual::compare(visual::reduce(draw(a)), visual::reduce(draw(b))).changed_blocks;
}

TEST(VisualCompare, RenderingNoiseIsNotAChange) {
  EXPECT_EQ(changed_blocks({}, {}), 0);
  // Text a third of a pixel along: every glyph edge antialiased differently.
  EXPECT_EQ(changed_blocks({}, Scene{.text_x = 40.33}), 0);
  // Every pixel off by up to 4 levels, as a different rasteriser might be.
  const QImage clean = draw({});
  QImage noisy = clean;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> jitter(-4, 4);
  for (int y = 0; y < noisy.height(); ++y)
    for (int x = 0; x < noisy.width(); ++x) {
      const QRgb c = noisy.pixel(x, y);
      auto level = [&](int v) { return std::clamp(v + jitter(random), 0, 255); };
      noisy.setPixel(x, y, qRgb(level(qRed(c)), level(qGreen(c)), level(qBlue(c))));
    }
  EXPECT_EQ(visual::compare(visual::reduce(clean), visual::reduce(noisy)).changed_blocks, 0);
}

TEST(VisualCompare, MovedMissingAndRecolouredControlsAreChanges) {
  struct Case {
    const char* what;
    Scene changed;
  };
  const Case cases[] = {
      {"button moved 4 px down", Scene{.button = {40, 124}}},
      {"button moved 6 px right", Scene{.button = {46, 120}}},
      {"icon missing", Scene{.icon = false}},
      {"accent changed", Scene{.accent = QColor(0x1d, 0x4e, 0xd8)}},
      {"button gone", Scene{.button = {700, 120}}},
  };
  for (const Case& c : cases) EXPECT_GT(changed_blocks({}, c.changed), 0) << c.what;
}

TEST(VisualCompare, ReducingIsHalfSizeAndRepeatable) {
  const QImage once = visual::reduce(draw({}));
  EXPECT_EQ(once.size(), QSize(320, 200));
  EXPECT_LE(once.colorCount(), 256);
  EXPECT_TRUE(once == visual::reduce(draw({})));
  // The window's background survives exactly: it is the commonest colour.
  EXPECT_EQ(QColor(once.pixel(1, 1)), QColor(0xf5, 0xf6, 0xf8));
}

}  // namespace
