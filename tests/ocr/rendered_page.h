// Pages of real text rendered with QPainter and turned by a chosen angle,
// for runs of the real engine. Needs a QGuiApplication (fonts).
#pragma once

#include "ocr/types.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <vector>

namespace ocr_test {

// An RGBA image as the recogniser takes it.
inline ocr::ImageView view_of(const QImage& image) {
  return {static_cast<std::uint32_t>(image.width()), static_cast<std::uint32_t>(image.height()),
          ocr::PixelFormat::Rgba8,
          std::span<const std::uint8_t>(image.constBits(), static_cast<std::size_t>(image.sizeInBytes())),
          static_cast<std::size_t>(image.bytesPerLine())};
}

inline const QStringList& page_lines() {
  static const QStringList lines = {
      "The quick brown fox jumps over the lazy dog.",     "Pagora scans pages and recognises their words.",
      "Every printer shows its queue and its supplies.",  "A searchable document keeps the text beneath.",
      "Seven bright lamps hung above the narrow street.", "Morning trains leave the harbour station early.",
  };
  return lines;
}

// `level` turned by `degrees` about its centre (clockwise on screen), white
// outside it.
inline QImage turned(const QImage& level, double degrees) {
  if (degrees == 0.0) return level;
  QImage out(level.width(), level.height(), QImage::Format_RGBA8888);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(level.width() / 2.0, level.height() / 2.0);
  painter.rotate(degrees);
  painter.translate(-level.width() / 2.0, -level.height() / 2.0);
  painter.drawImage(0, 0, level);
  return out;
}

// White page, black text in lines, turned by `degrees` about its centre.
inline QImage rendered_page(int width, int height, double degrees) {
  QImage level(width, height, QImage::Format_RGBA8888);
  level.fill(Qt::white);
  {
    QPainter painter(&level);
    QFont font("DejaVu Serif");
    font.setPixelSize(height / 60);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int pitch = height / 30;
    int y = height / 8;
    for (int repeat = 0; repeat < 3; ++repeat) {
      for (const QString& line : page_lines()) {
        painter.drawText(width / 10, y, line);
        y += pitch;
      }
      y += pitch;
    }
  }
  return turned(level, degrees);
}

// Six paragraphs of prose, 304 words.
inline const QStringList& article_paragraphs() {
  static const QStringList paragraphs = {
      "Every morning the small print shop on the corner opens its shutters a little before eight. The owner "
      "sorts the orders that arrived overnight, checks the paper trays and wipes the glass of the old flatbed "
      "scanner. Customers bring letters, tickets, forms and photographs, and most of them want the same thing: "
      "a clean copy they can keep, send or search later.",
      "Scanning a page is quick, but a picture of text is not yet text. The recogniser looks for lines, splits "
      "them into words and guesses each letter from its shape. Good light, straight pages and plain fonts help a "
      "great deal, while creases, stamps and faint pencil notes make the work harder and the results less "
      "certain.",
      "Once the words are known, the document can be saved as a searchable file. The scan stays exactly as it "
      "was, and an invisible layer of text is placed over it, word by word, so that a reader can find a name, "
      "copy an address or select a sentence right where it appears on the page.",
      "Nobody notices this layer until it goes wrong. If the words drift away from their pictures, a search "
      "lands in an empty margin; if two words run together, the invoice number cannot be found at all. Careful "
      "placement matters as much as careful recognition, because people trust what they can select.",
      "At the end of the day the shop is quiet again. The finished jobs are stacked by the door, the queue on "
      "the screen is empty, and the last customer walks out into the evening with a thin folder under her arm "
      "and every page of it ready to be found.",
      "Tomorrow the scanner will be busy again: a stack of old school reports, two boxes of receipts and a "
      "recipe book that a grandmother once wrote by hand.",
  };
  return paragraphs;
}

// A word as painted on the level page, in pixels.
struct PaintedWord {
  QString text;
  QRectF box;  // from the font's ascent to its descent, as wide as the word's advance
};

// The article set in 11-point type (at 300 dpi on an A4 page) within 1-inch
// margins, paragraphs apart, on `page`. With `fill`, the paragraphs repeat
// until the page is full, as on a page of a book. `painted`, when given,
// receives every word in reading order.
inline void paint_article(QImage& page, bool fill, std::vector<PaintedWord>* painted = nullptr) {
  QPainter painter(&page);
  QFont font("DejaVu Serif");
  font.setPixelSize(page.height() * 46 / 3508);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(font);
  const int margin = page.width() * 300 / 2480;
  const int pitch = metrics.height() * 13 / 10;
  int y = margin + metrics.ascent();
  const auto page_full = [&] { return y + metrics.descent() > page.height() - margin; };
  const auto draw_line = [&](const QString& line) {
    painter.drawText(margin, y, line);
    if (painted == nullptr) return;
    QString before;
    for (const QString& word : line.split(' ')) {
      const double x = margin + metrics.horizontalAdvance(before);
      painted->push_back({word, QRectF(x, y - metrics.ascent(), metrics.horizontalAdvance(word),
                                       metrics.ascent() + metrics.descent())});
      before += word + ' ';
    }
  };
  do {
    for (const QString& paragraph : article_paragraphs()) {
      QString line;
      for (const QString& word : paragraph.split(' ')) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (metrics.horizontalAdvance(longer) <= page.width() - 2 * margin) {
          line = longer;
          continue;
        }
        if (page_full()) return;
        draw_line(line);
        y += pitch;
        line = word;
      }
      if (page_full()) return;
      draw_line(line);
      y += pitch * 3 / 2;
    }
  } while (fill);
}

// The article on a white page, turned by `degrees`.
inline QImage rendered_article(int width, int height, double degrees, bool fill = false) {
  QImage level(width, height, QImage::Format_RGBA8888);
  level.fill(Qt::white);
  paint_article(level, fill);
  return turned(level, degrees);
}

// Where a point of the level page lands once the page is turned by
// `degrees` as `turned` does.
inline QPointF turned_point(QPointF p, double degrees, int width, int height) {
  QTransform t;
  t.translate(width / 2.0, height / 2.0);
  t.rotate(degrees);
  t.translate(-width / 2.0, -height / 2.0);
  return t.map(p);
}

}  // namespace ocr_test
