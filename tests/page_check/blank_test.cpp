// The blank-page judge on real-looking pages drawn here: blank sheets as
// scanners deliver them (noise, dust, the other side showing through, punch
// holes and the feeder's shadow) and pages whose content is slight (one
// short line, a signature, a light pencil note) or everything (a photo). It
// must never call a page with content blank, and must catch every blank one.
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

#include "page_check/blank.h"

namespace {

constexpr QColor kPaper(245, 243, 238);

double mm(double v, int dpi) { return v / 25.4 * dpi; }

// An A4 sheet at `dpi`, drawn by `draw`, then the scanner's noise on top.
QImage sheet(int dpi, const std::function<void(QPainter&, int)>& draw, unsigned seed) {
  QImage image(static_cast<int>(mm(210, dpi)), static_cast<int>(mm(297, dpi)), QImage::Format_RGBA8888);
  image.fill(kPaper);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p, dpi);
  }
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 3.0);
  for (int y = 0; y < image.height(); ++y) {
    auto* px = image.scanLine(y);
    for (int x = 0; x < image.width(); ++x, px += 4) {
      const double n = noise(rng);
      for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(std::clamp(px[c] + n, 0.0, 255.0));
    }
  }
  return image;
}

void dust(QPainter& p, int dpi, unsigned seed, int specks) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> x(0, mm(210, dpi)), y(0, mm(297, dpi)), size(1, std::max(2.0, dpi / 100.0));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(70, 70, 70));
  for (int i = 0; i < specks; ++i) p.drawEllipse(QPointF(x(rng), y(rng)), size(rng), size(rng));
}

QFont font(double points, int dpi) {
  QFont f("DejaVu Sans");
  f.setPixelSize(static_cast<int>(points / 72.0 * dpi));
  return f;
}

// A full letter's lines, as the other side of thin paper shows them: mirrored,
// light and soft.
void show_through(QPainter& p, int dpi) {
  p.save();
  p.translate(mm(210, dpi), 0);
  p.scale(-1, 1);
  p.setPen(QColor(224, 222, 217));
  p.setFont(font(11, dpi));
  for (int line = 0; line < 40; ++line) {
    p.drawText(QPointF(mm(25, dpi), mm(40 + line * 6, dpi)),
               "Dear Ms Lindqvist, thank you for your letter of the twelfth concerning the account.");
  }
  p.restore();
}

void punch_holes_and_shadow(QPainter& p, int dpi) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(55, 55, 58));  // the scanner's lid seen through the holes
  for (const double y : {148.5 - 40, 148.5 + 40}) p.drawEllipse(QPointF(mm(12, dpi), mm(y, dpi)), mm(3, dpi), mm(3, dpi));
  QLinearGradient shadow(0, 0, 0, mm(2, dpi));
  shadow.setColorAt(0, QColor(90, 90, 90));
  shadow.setColorAt(1, kPaper);
  p.fillRect(QRectF(0, 0, mm(210, dpi), mm(2, dpi)), shadow);
  p.fillRect(QRectF(mm(209.5, dpi), 0, mm(0.5, dpi), mm(297, dpi)), QColor(40, 40, 40));  // the cut edge
}

struct Kind {
  const char* name;
  bool content;
  std::function<void(QPainter&, int)> draw;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"blank with noise and dust", false, [](QPainter& p, int dpi) { dust(p, dpi, 7, 40); }},
      {"blank with show-through", false, [](QPainter& p, int dpi) { show_through(p, dpi); }},
      {"blank with punch holes and a feeder shadow", false,
       [](QPainter& p, int dpi) { punch_holes_and_shadow(p, dpi); }},
      {"blank with all of those", false,
       [](QPainter& p, int dpi) {
         show_through(p, dpi);
         punch_holes_and_shadow(p, dpi);
         dust(p, dpi, 11, 60);
       }},
      {"one short line", true,
       [](QPainter& p, int dpi) {
         p.setPen(QColor(30, 30, 30));
         p.setFont(font(12, dpi));
         p.drawText(QPointF(mm(30, dpi), mm(60, dpi)), "See you on Monday.");
       }},
      {"a signature only", true,
       [](QPainter& p, int dpi) {
         QPainterPath path(QPointF(mm(120, dpi), mm(250, dpi)));
         path.cubicTo(QPointF(mm(128, dpi), mm(236, dpi)), QPointF(mm(135, dpi), mm(262, dpi)),
                      QPointF(mm(142, dpi), mm(246, dpi)));
         path.cubicTo(QPointF(mm(150, dpi), mm(230, dpi)), QPointF(mm(152, dpi), mm(258, dpi)),
                      QPointF(mm(165, dpi), mm(248, dpi)));
         p.setPen(QPen(QColor(20, 40, 110), mm(0.5, dpi)));
         p.setBrush(Qt::NoBrush);
         p.drawPath(path);
       }},
      {"a light pencil note", true,
       [](QPainter& p, int dpi) {
         p.setPen(QColor(192, 192, 190));
         QFont f = font(9, dpi);
         f.setItalic(true);
         f.setWeight(QFont::Light);
         p.setFont(f);
         p.drawText(QPointF(mm(140, dpi), mm(40, dpi)), "call Anna");
       }},
      {"a photo", true,
       [](QPainter& p, int dpi) {
         QLinearGradient sky(0, mm(30, dpi), 0, mm(150, dpi));
         sky.setColorAt(0, QColor(90, 140, 200));
         sky.setColorAt(1, QColor(230, 200, 150));
         p.fillRect(QRectF(mm(20, dpi), mm(30, dpi), mm(170, dpi), mm(120, dpi)), sky);
         p.setBrush(QColor(60, 90, 50));
         p.setPen(Qt::NoPen);
         p.drawEllipse(QRectF(mm(40, dpi), mm(100, dpi), mm(80, dpi), mm(60, dpi)));
       }},
  };
  return all;
}

page_check::BlankJudgement judge(const QImage& image, int dpi, const page_check::BlankRules& rules = {}) {
  const auto* bits = image.constBits();
  return page_check::judge_blank({bits, static_cast<std::size_t>(image.sizeInBytes())},
                                 static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()),
                                 static_cast<std::uint32_t>(dpi), rules);
}

TEST(BlankPages, EveryBlankKindIsCaughtAndNoPageWithContentIsCalledBlank) {
  std::printf("%-44s %5s %8s %8s %6s\n", "page", "dpi", "judged", "score", "ms");
  for (const int dpi : {150, 300}) {
    unsigned seed = 1;
    for (const Kind& kind : kinds()) {
      const QImage image = sheet(dpi, kind.draw, seed++);
      const auto t0 = std::chrono::steady_clock::now();
      const auto j = judge(image, dpi);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      std::printf("%-44s %5d %8s %8u %6.1f\n", kind.name, dpi, j.blank ? "blank" : "content", j.joined_cells, ms);
      EXPECT_EQ(j.blank, !kind.content) << kind.name << " at " << dpi << " dpi, score " << j.joined_cells;
    }
  }
}

// The margin is what keeps punch holes and the feeder's shadow from counting.
TEST(BlankPages, WithoutTheMarginRuleHolesAndShadowsWouldCountAsContent) {
  const QImage holes = sheet(300, kinds()[2].draw, 3);
  EXPECT_TRUE(judge(holes, 300).blank);
  page_check::BlankRules no_margin;
  no_margin.margin_mm = 0;
  const auto j = judge(holes, 300, no_margin);
  std::printf("punch holes and shadow without the margin: score %u\n", j.joined_cells);
  EXPECT_FALSE(j.blank) << "score " << j.joined_cells;
}

// Without the joining rule, a page of dust would count; without the contrast
// rule, show-through would.
TEST(BlankPages, EachRuleIsNeeded) {
  page_check::BlankRules lone_cells_count;
  lone_cells_count.mark_cells = 1;
  EXPECT_FALSE(judge(sheet(300, kinds()[0].draw, 1), 300, lone_cells_count).blank);
  page_check::BlankRules faint_counts;
  faint_counts.ink_contrast = 10;
  EXPECT_FALSE(judge(sheet(300, kinds()[1].draw, 2), 300, faint_counts).blank);
}

TEST(BlankPages, TooSmallOrShortPagesReadNothing) {
  const std::vector<std::uint8_t> few(16, 0);
  EXPECT_TRUE(page_check::judge_blank(few, 2, 2, 300).blank);       // no inside after the margin
  EXPECT_TRUE(page_check::judge_blank(few, 1000, 1000, 300).blank);  // a buffer shorter than the page
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts for the drawn text
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
