// Reducing and comparing interface pictures.
//
// Reducing halves the size with a box filter and maps the colours onto a
// palette of at most 256 without dithering, so that flat interface pictures
// compress to a few kilobytes and the same screenshot always gives the same
// bytes.
//
// Comparing works on reduced pictures in blocks of 8 x 8 pixels (16 x 16 of
// the window). A block counts as changed when its mean colour moved by more
// than `block_tolerance` levels out of 255 in any channel. Font hinting and
// antialiasing move ink between neighbouring pixels, which leaves a block's
// mean nearly where it was, and noise of a few levels averages out; a
// control that moved, grew, vanished or changed colour moves the means of
// the blocks along its edges by tens of levels.
#include "compare.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QList>
#include <QPainter>

namespace visual {

namespace {

constexpr int block = 8;
constexpr double block_tolerance = 6.0;

// Colours are gathered in buckets of 8 levels a channel; the 256 fullest
// buckets become the palette, each entry the mean of the colours in it, and
// every other bucket maps to the nearest entry. Interface pictures are
// mostly a few flat colours, so only antialiased edges lose a little, and
// noise of a few levels collapses into the buckets of the colours it
// blurs. (Qt's own conversion falls back to a fixed colour cube, which
// turned light greys white and lost every border.)
QImage to_palette(const QImage& rgb) {
  struct Bucket {
    long count = 0, r = 0, g = 0, b = 0;
  };
  auto key = [](QRgb c) { return (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | (qBlue(c) >> 3); };
  std::unordered_map<int, Bucket> buckets;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb c = rgb.pixel(x, y);
      Bucket& b = buckets[key(c)];
      ++b.count;
      b.r += qRed(c);
      b.g += qGreen(c);
      b.b += qBlue(c);
    }
  std::vector<std::pair<long, int>> by_count;
  for (const auto& [k, b] : buckets) by_count.emplace_back(b.count, k);
  // Ties broken by the bucket, so the same picture gives the same bytes.
  std::sort(by_count.begin(), by_count.end(),
            [](auto& a, auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  QList<QRgb> table;
  for (std::size_t i = 0; i < by_count.size() && i < 256; ++i) {
    const Bucket& b = buckets[by_count[i].second];
    table.push_back(qRgb(int((b.r + b.count / 2) / b.count), int((b.g + b.count / 2) / b.count),
                         int((b.b + b.count / 2) / b.count)));
  }
  std::unordered_map<int, int> index;
  for (const auto& [k, b] : buckets) {
    const int r = int(b.r / b.count), g = int(b.g / b.count), bl = int(b.b / b.count);
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < table.size(); ++i) {
      const long dr = r - qRed(table[i]), dg = g - qGreen(table[i]), db = bl - qBlue(table[i]);
      const long distance = dr * dr + dg * dg + db * db;
      if (best_distance < 0 || distance < best_distance) {
        best = i;
        best_distance = distance;
      }
    }
    index[k] = best;
  }
  QImage out(rgb.size(), QImage::Format_Indexed8);
  out.setColorTable(table);
  for (int y = 0; y < rgb.height(); ++y) {
    uchar* line = out.scanLine(y);
    for (int x = 0; x < rgb.width(); ++x) line[x] = static_cast<uchar>(index[key(rgb.pixel(x, y))]);
  }
  return out;
}

}  // namespace

QImage reduce(const QImage& shot) {
  const QImage rgb = shot.convertToFormat(QImage::Format_RGB32);
  const int w = std::max(1, rgb.width() / 2);
  const int h = std::max(1, rgb.height() / 2);
  QImage half(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int r = 0, g = 0, b = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const QRgb p = rgb.pixel(std::min(2 * x + dx, rgb.width() - 1), std::min(2 * y + dy, rgb.height() - 1));
          r += qRed(p);
          g += qGreen(p);
          b += qBlue(p);
        }
      half.setPixel(x, y, qRgb((r + 2) / 4, (g + 2) / 4, (b + 2) / 4));
    }
  }
  return to_palette(half);
}

Difference compare(const QImage& a, const QImage& b) {
  Difference d;
  for (int by = 0; by < a.height(); by += block) {
    for (int bx = 0; bx < a.width(); bx += block) {
      const QRect cell = QRect(bx, by, block, block) & a.rect();
      long sum[2][3] = {};
      for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
          const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
          sum[0][0] += qRed(p), sum[0][1] += qGreen(p), sum[0][2] += qBlue(p);
          sum[1][0] += qRed(q), sum[1][1] += qGreen(q), sum[1][2] += qBlue(q);
        }
      double shift = 0;
      for (int c = 0; c < 3; ++c)
        shift = std::max(shift, std::abs(double(sum[0][c] - sum[1][c])) / (cell.width() * cell.height()));
      ++d.blocks;
      d.worst = std::max(d.worst, shift);
      if (shift > block_tolerance) {
        ++d.changed_blocks;
        d.where |= cell;
      }
    }
  }
  return d;
}

// The candidate with its changed blocks tinted red and outlined.
QImage diff_picture(const QImage& candidate, const QImage& accepted) {
  QImage out = candidate.convertToFormat(QImage::Format_RGB32);
  QPainter painter(&out);
  for (int by = 0; by < out.height(); by += block)
    for (int bx = 0; bx < out.width(); bx += block) {
      const QRect cell = QRect(bx, by, block, block) & out.rect();
      if (compare(accepted.copy(cell), candidate.copy(cell)).changed_blocks > 0)
        painter.fillRect(cell, QColor(255, 0, 0, 110));
    }
  return out;
}

}  // namespace visual
