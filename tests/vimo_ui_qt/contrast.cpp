/*
 * Measures how readable text is from rendered pixels rather than from palettes. For each visible,
 * enabled widget that shows text, text_rect gives where the text sits. That rectangle is clipped
 * to what is on screen, mapped into the window grab, and its colours are counted. The commonest
 * colour becomes the background. The ink is the colour farthest from it, by the WCAG 2 luminance
 * ratio, that enough pixels reach. Only labels, check boxes, push buttons, combo boxes and line
 * edits give a rectangle, so other widgets are skipped. is_large marks text that needs only the
 * lower threshold.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace contrast {

namespace {

double channel(int value) {
  const double c = value / 255.0;
  // sRGB to linear light. Grey 0x76 gives c = 0.463, and (0.463 + 0.055) / 1.055 raised to 2.4
  // gives about 0.181.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QColor c) {
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// WCAG: 18 pt (24 px) text, or 14 pt (18.66 px) bold.
bool is_large(const QFont& font) {
  // pixelSize() is not positive when the font was set in points, so points are converted at 96 per
  // inch. For example, 18 pt becomes 24 px and 11 pt becomes about 14.7 px.
  const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
  return px >= 24 || (px >= 18.66 && font.weight() >= QFont::DemiBold);
}

// Where the widget draws its text, in its own coordinates; empty when it
// shows none.
QRect text_rect(QWidget* w, QString& text) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    text = label->text();
    return label->contentsRect();
  }
  if (auto* box = qobject_cast<QCheckBox*>(w)) {
    text = box->text();
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    // Asks the style for the text area alone, so the check indicator's pixels are not counted as
    // text.
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    text = button->text();
    // Fixed insets in pixels; the combo box below also drops 28 px on the right.
    return button->rect().adjusted(4, 4, -4, -4);  // inside the border and focus ring
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) {
    text = combo->currentText();
    return combo->rect().adjusted(4, 4, -28, -4);  // not the arrow
  }
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    text = edit->text();
    return edit->rect().adjusted(3, 3, -3, -3);
  }
  return {};
}

}  // namespace

double ratio(QColor a, QColor b) {
  double la = luminance(a), lb = luminance(b);
  // The lighter colour always goes on top, so the result is at least 1 whatever the argument
  // order.
  if (la < lb) std::swap(la, lb);
  // For 0x767676 on white: (1 + 0.05) / (0.181 + 0.05) ≈ 4.54, just above the 4.5 body-text
  // threshold.
  return (la + 0.05) / (lb + 0.05);
}

std::vector<Measure> measure_texts(QWidget* window, const QImage& shot) {
  std::vector<Measure> out;
  // In RGB32 every pixel is one QRgb word, which lets the loop below read scan lines as QRgb
  // arrays.
  const QImage image = shot.convertToFormat(QImage::Format_RGB32);
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled()) continue;
    QString text;
    QRect local = text_rect(w, text);
    if (text.trimmed().isEmpty() || local.isEmpty()) continue;
    // Only what is on screen: scroll areas clip their content.
    local &= w->visibleRegion().boundingRect();
    // The rectangle is mapped into window coordinates and then cut to the grab, in case it reaches
    // past the image.
    const QRect r = QRect(w->mapTo(window, local.topLeft()), local.size()) & image.rect();
    // Rectangles under 4 px on a side hold too few pixels to tell ink from background.
    if (r.width() < 4 || r.height() < 4) continue;

    std::unordered_map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      // Setting the alpha byte makes equal colours count as one entry, whatever alpha the grab
      // stored.
      for (int x = r.left(); x <= r.right(); ++x) ++counts[line[x] | 0xff000000u];
    }
    // On a tie, whichever entry the unordered map yields first becomes the background.
    const auto commonest =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
    const QColor background = QColor::fromRgb(commonest->first);

    std::vector<std::pair<double, QRgb>> inks;
    int others = 0;
    for (const auto& [rgb, n] : counts) {
      if (rgb == commonest->first) continue;
      others += n;
      inks.emplace_back(ratio(QColor::fromRgb(rgb), background), rgb);
    }
    if (inks.empty()) continue;  // nothing drawn there (text scrolled or clipped away)
    std::sort(inks.begin(), inks.end(), [](auto& a, auto& b) { return a.first > b.first; });
    // The ink is the farthest colour that at least `enough` pixels reach.
    const int enough = std::max(3, others / 100);
    int seen = 0;
    QRgb ink = inks.front().second;
    double reached = inks.front().first;
    // Walks colours from highest ratio down, adding their pixel counts. It stops at the first
    // colour where the running total reaches `enough`. If the total never gets there, the last and
    // lowest-ratio colour is taken.
    for (const auto& [value, rgb] : inks) {
      seen += counts[rgb];
      ink = rgb;
      reached = value;
      if (seen >= enough) break;
    }
    Measure m;
    m.text = text.toStdString();
    // For messages: the class name plus the window-coordinate rectangle actually measured, for
    // example "QLabel at 10,20 100x18".
    m.where = std::string(w->metaObject()->className()) + " at " + std::to_string(r.x()) + "," + std::to_string(r.y()) +
              " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
    m.ratio = reached;
    m.large = is_large(w->font());
    m.ink = QColor::fromRgb(ink);
    m.background = background;
    out.push_back(m);
  }
  return out;
}

}  // namespace contrast
