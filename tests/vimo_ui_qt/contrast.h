// Text contrast measured on rendered pixels, the way a person sees it:
// each visible text's ink against the background it is drawn on, in a
// grab of the whole window.
#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QWidget>

namespace contrast {

// WCAG 2 contrast ratio of two colours, from 1 to 21.
double ratio(QColor a, QColor b);

struct Measure {
  std::string text;   // what the widget shows, for messages
  std::string where;  // the widget's class and rectangle in the window
  double ratio = 0;
  bool large = false;  // large text: 3:1 is enough
  QColor ink, background;
};

// Every visible, enabled text in the window (labels, button captions,
// check box texts, field contents), measured in `shot`, a grab of `window`.
// The background is the commonest colour under the text; the ink is the
// colour farthest from it that a few pixels reach, so that lone
// antialiasing pixels neither help nor hurt.
std::vector<Measure> measure_texts(QWidget* window, const QImage& shot);

}  // namespace contrast
