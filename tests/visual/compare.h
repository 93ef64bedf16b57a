// Reducing screenshots to the small pictures kept as accepted ones, and
// comparing two reduced pictures block by block.
#pragma once

#include <QImage>
#include <QRect>

namespace visual {

// Half the size (a box filter), in at most 256 colours.
QImage reduce(const QImage& shot);

struct Difference {
  int changed_blocks = 0;
  int blocks = 0;
  double worst = 0;  // the largest block mean, in levels
  QRect where;       // around every changed block, in reduced pixels
};

// Two pictures of the same size, compared in blocks of 8 x 8 pixels.
Difference compare(const QImage& a, const QImage& b);

// The candidate with its changed blocks tinted red.
QImage diff_picture(const QImage& candidate, const QImage& accepted);

}  // namespace visual
