/*
 * Paints the toolkit's own Qt views: tinted surfaces and banners, buttons in four looks, a
 * progress bar with an indeterminate sweep, a scaled image view and a page preview. Every view
 * reads colors() when it paints, so a scheme change shows at the next repaint. Buttons measure
 * their label once per text and font, and elide it in the middle when narrower than their label,
 * with the full label as tooltip. image_over wraps a shared pixel buffer in a QImage without
 * copying it, and ImageView scales each image once per shown size, reading fully opaque RGBA as
 * RGBX to scale faster.
 */
#include "vimo_ui/qt/views.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "vimo_ui/qt/style.h"
#include "vimo_ui/qt/text_label.h"

namespace vimo_ui::qt {

namespace {
// ImageView's size hint shows the image at most this wide; a narrower image keeps its own width.
constexpr int preferred_image_width = 480;
// The preview's sheet; the widget adds 8 pixels across, and the caption and 6 pixels below, for
// the shadow and the caption.
constexpr int page_width = 180;
constexpr int page_height = 254;  // A4 proportions
constexpr int caption_height = 28;
}  // namespace

namespace {

// The fill and edge colour of a surface look; for banners the edge colour also paints the stripe.
struct Tones {
  QColor fill;
  QColor border;
};

// Read from colors() on every call, so the tones follow the scheme in use; a divider is one flat
// colour.
Tones surface_tones(Surface::Look look) {
  switch (look) {
    case Surface::Look::Card: return {colors().surface, colors().border};
    case Surface::Look::Success: return {colors().success_fill, colors().success_edge};
    case Surface::Look::Warning: return {colors().warning_fill, colors().warning_edge};
    case Surface::Look::Error: return {colors().error_fill, colors().error_edge};
    case Surface::Look::Divider: return {colors().border, colors().border};
    case Surface::Look::None: break;
  }
  return {Qt::transparent, Qt::transparent};
}

}  // namespace

Surface::Surface(Look look, QWidget* parent) : QFrame(parent), look_(look) {}

void Surface::set_look(Look look) {
  if (look == look_) return;
  look_ = look;
  update();
}

// Look::None leaves the frame a bare container; a divider is a flat fill with no rounding or edge.
void Surface::paintEvent(QPaintEvent*) {
  if (look_ == Look::None) return;
  QPainter painter(this);
  const Tones t = surface_tones(look_);
  if (look_ == Look::Divider) {
    painter.fillRect(rect(), t.fill);
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel pen on whole pixels, so the edge is crisp and stays
  // inside the widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = look_ == Look::Card ? 12 : 10;
  painter.setPen(QPen(t.border, 1));
  painter.setBrush(t.fill);
  painter.drawRoundedRect(r, radius, radius);
  if (look_ != Look::Card) {
    // Banners carry their tone as a stripe down the leading edge.
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    // Clipping to the rounded outline keeps the 5-pixel stripe inside the curve of the left
    // corners.
    painter.setClipPath(clip);
    painter.fillRect(QRectF(r.left(), r.top(), 5, r.height()), t.border);
  }
}

ToolkitButton::ToolkitButton(Look look, QWidget* parent) : QPushButton(parent), look_(look) {
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(20, 20));
  setAttribute(Qt::WA_Hover);
  // QPushButton never shrinks below its label's width, which let a long
  // label widen its card; this one shrinks to its minimum and elides.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // A segment's chosen state is its checked state, which paintEvent reads.
  if (look_ == Look::Segment) setCheckable(true);
  if (look_ == Look::Emphasised) {
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    setFont(f);
  }
}

void ToolkitButton::set_segment(Segment position) {
  segment_ = position;
  update();
}

namespace {
// Padding on each side of a button's content; size hints, label_room and paintEvent all use it, so
// measured and drawn layouts agree.
int button_padding(ToolkitButton::Look look) { return look == ToolkitButton::Look::Segment ? 14 : 16; }
constexpr int min_label_chars = 6;
}  // namespace

// Measures the same display form paintEvent draws, so the width compared against the room is the
// width of what is drawn.
int ToolkitButton::label_width() const {
  // Layouts ask for the size hint many times per pass; the label is measured once per text and font.
  if (measured_text_ != text() || measured_font_ != font()) {
    measured_text_ = text();
    measured_font_ = font();
    measured_width_ = QFontMetrics(font()).horizontalAdvance(shown_text(text().trimmed()));
  }
  return measured_width_;
}

// The full label plus padding on both sides, and the icon with an 8-pixel gap when one is set;
// e.g. a 60-pixel label with no icon asks for 92.
QSize ToolkitButton::sizeHint() const {
  const QFontMetrics fm(font());
  int w = label_width() + 2 * button_padding(look_);
  if (!icon().isNull()) w += iconSize().width() + 8;
  return {w, std::max(minimumHeight(), fm.height() + 16)};
}

// Room for an ellipsis and six average characters, but never wider than the full hint: with a
// 10-pixel ellipsis and 7-pixel characters that is 84, and a button whose full hint is 70 keeps
// 70.
QSize ToolkitButton::minimumSizeHint() const {
  const QFontMetrics fm(font());
  const QSize full = sizeHint();
  int w = fm.horizontalAdvance(QChar(0x2026)) + min_label_chars * fm.averageCharWidth() + 2 * button_padding(look_);
  if (!icon().isNull()) w += iconSize().width() + 8;
  return {std::min(w, full.width()), full.height()};
}

// May go negative on a very narrow button; paintEvent clamps it at zero.
int ToolkitButton::label_room() const {
  int room = width() - 2 * button_padding(look_);
  if (!icon().isNull()) room -= iconSize().width() + 8;
  return room;
}

bool ToolkitButton::elided() const {
  const QString label = text().trimmed();
  return !label.isEmpty() && label_width() > label_room();
}

// Sets the tooltip only when it changes, since it runs on every resize.
void ToolkitButton::sync_tooltip() {
  const QString tip = elided() ? text().trimmed() : QString();
  if (toolTip() != tip) setToolTip(tip);
}

void ToolkitButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  sync_tooltip();
}

// Return or Enter with no modifier but the keypad one clicks with the visible pressed flash; a
// disabled button swallows the key.
void ToolkitButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (isEnabled()) animateClick();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void ToolkitButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool down = isDown();
  const bool hover = underMouse() && isEnabled();
  const bool on = isCheckable() && isChecked();

  const Palette& c = colors();
  QColor fill = c.surface;
  QColor border = c.control_border;
  QColor ink = c.text;
  // Emphasised paints the accent; Plain is transparent with link-coloured ink; Action and Segment
  // take the accent only when checked.
  switch (look_) {
    case Look::Emphasised:
      fill = down ? c.accent_down : hover ? c.accent_hover : c.accent;
      border = fill;
      ink = c.on_accent;
      break;
    case Look::Plain:
      fill = down ? c.link_down : hover ? c.link_hover : QColor(Qt::transparent);
      border = Qt::transparent;
      ink = c.link;
      break;
    case Look::Action:
    case Look::Segment:
      if (on) {
        fill = c.accent;
        border = c.accent;
        ink = c.on_accent;
      } else {
        fill = down ? c.control_down : hover ? c.control_hover : c.surface;
      }
      break;
  }
  // A disabled emphasised button falls back to the plain surface and control border, so its grey
  // caption stays legible.
  if (!isEnabled()) {
    ink = c.secondary;
    // A greyed label on the accent would read as neither enabled nor legible.
    if (look_ == Look::Emphasised) {
      fill = c.surface;
      border = c.control_border;
    }
  }

  // Segments join into one bar: only the outer corners are rounded.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = 8;
  QPainterPath shape;
  // For a segment the rounded outline is united with a rectangle inset by the radius on its
  // rounded side: First keeps its left corners round and squares the right, Last the reverse, and
  // a middle segment's rectangle covers all four corners.
  if (look_ != Look::Segment || segment_ == Segment::Only) {
    shape.addRoundedRect(r, radius, radius);
  } else {
    const bool round_left = segment_ == Segment::First;
    const bool round_right = segment_ == Segment::Last;
    shape.addRoundedRect(r, radius, radius);
    QPainterPath square;
    square.addRect(r.adjusted(round_left ? radius : 0, 0, round_right ? -radius : 0, 0));
    shape = shape.united(square);
  }
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  painter.drawPath(shape);
  if (hasFocus()) {
    // A ring that stands out from what it covers: on an accent fill (the
    // primary button, a chosen segment) it is drawn inside the edge in the
    // caption's colour; elsewhere it is the focus blue, darker than the
    // accent by day and lighter by night, on the button's edge.
    painter.setBrush(Qt::NoBrush);
    // On an accent fill the ring sits 3 pixels inside the edge in the caption colour; elsewhere it
    // follows the outline in the focus colour.
    if (look_ == Look::Emphasised || on) {
      painter.setPen(QPen(c.on_accent, 2));
      painter.drawRoundedRect(r.adjusted(3.5, 3.5, -3.5, -3.5), radius - 3, radius - 3);
    } else {
      painter.setPen(QPen(c.accent_focus, 2));
      painter.drawPath(shape);
    }
  }

  const QFontMetrics fm(font());
  const QString label = shown_text(text().trimmed());
  const int room = std::max(0, label_room());
  const int text_w = std::min(label_width(), room);
  const bool has_icon = !icon().isNull();
  const int icon_w = has_icon ? iconSize().width() : 0;
  const int gap = has_icon && !text().trimmed().isEmpty() ? 8 : 0;
  const int total = icon_w + gap + text_w;
  // Icon and label are centred as a group but start no nearer the left than the padding: width 200
  // and total 100 start at 50; width 80 and total 120 give -20, so 16 or 14.
  int x = std::max(button_padding(look_), (width() - total) / 2);
  if (has_icon) {
    const QPixmap pm = icon().pixmap(iconSize(), devicePixelRatioF());
    painter.drawPixmap(QPoint(x, (height() - iconSize().height()) / 2), pm);
    x += icon_w + gap;
  }
  painter.setPen(ink);
  // Elides to the same room elided() compares against, so the tooltip appears exactly when the
  // label is cut.
  painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   elided() ? fm.elidedText(label, Qt::ElideMiddle, room) : label);
}

// The sweep timer repaints every 40 ms while the bar is indeterminate and visible.
ProgressView::ProgressView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(8);
  sweep_.setInterval(40);
  sweep_.callOnTimeout(this, [this] { update(); });
}

void ProgressView::set_fraction(std::optional<double> fraction) {
  // A non-finite fraction shows as an empty bar; an empty optional means indeterminate.
  if (fraction && !std::isfinite(*fraction)) fraction = 0.0;
  if (fraction == fraction_) return;
  fraction_ = fraction;
  if (fraction_)
    sweep_.stop();
  else if (isVisible())
    sweep_.start();
  update();
}

void ProgressView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!fraction_) sweep_.start();
}

void ProgressView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  sweep_.stop();
}

void ProgressView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = rect();
  const double radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors().track);
  painter.drawRoundedRect(track, radius, radius);
  painter.setBrush(colors().accent);
  if (!fraction_) {
    // A third of the track, moving across and wrapping once every 1.6 s.
    const double phase = double(QDateTime::currentMSecsSinceEpoch() % 1600) / 1600.0;
    const double w = track.width() / 3;
    const double x = -w + phase * (track.width() + w);
    painter.setClipRect(track);
    painter.drawRoundedRect(QRectF(x, 0, w, track.height()), radius, radius);
    return;
  }
  const double shown = std::clamp(*fraction_, 0.0, 1.0);
  // A positive fraction is drawn at least as wide as the track is high, so a small value shows as
  // a round dot: 1% of 300 pixels is 3, drawn 8 wide.
  if (shown > 0)
    painter.drawRoundedRect(QRectF(0, 0, std::max(track.height(), track.width() * shown), track.height()), radius,
                            radius);
}

QImage image_over(const Pixels& rgba, std::uint32_t width, std::uint32_t height) {
  // A missing buffer, a zero side, a buffer too short for the pixels, or a side above 32768 gives
  // a null image. The product is taken in 64 bits so that it cannot wrap.
  if (!rgba || width == 0 || height == 0) return {};
  const std::uint64_t need = std::uint64_t{width} * height * 4;
  if (rgba->size() < need || width > 1u << 15 || height > 1u << 15) return {};
  // The image holds its own reference to the buffer, released with its last copy.
  auto* keep = new Pixels(rgba);
  QImage image(
      rgba->data(), static_cast<int>(width), static_cast<int>(height), static_cast<qsizetype>(width) * 4,
      QImage::Format_RGBA8888, [](void* p) { delete static_cast<Pixels*>(p); }, keep);
  if (image.isNull()) delete keep;  // Qt calls no cleanup for an image it could not make
  return image;
}

ImageView::ImageView(QWidget* parent) : ImageView(0, parent) {}

ImageView::ImageView(int inset, QWidget* parent) : QWidget(parent), inset_(inset) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The scaled copy and the opacity answer belong to the old image, so both are cleared.
void ImageView::set_image(QImage image) {
  image_ = std::move(image);
  scaled_ = QImage();
  opaque_.reset();
  updateGeometry();
  update();
}

int ImageView::heightForWidth(int width) const {
  if (image_.isNull()) return 0;
  // The width is capped at the image's own, so the image is never enlarged: a 1000×1400 image with
  // no inset at width 500 is 700 high.
  const int w = std::clamp(width - 2 * inset_, 0, image_.width());
  const int h = static_cast<int>(std::lround(double(w) * image_.height() / image_.width())) + 2 * inset_;
  // A height limit (a box of a set size) scales the picture down instead.
  return std::min(h, maximumHeight());
}

QSize ImageView::sizeHint() const {
  if (image_.isNull()) return {0, 0};
  const int w = std::min(preferred_image_width, image_.width()) + 2 * inset_;
  return {w, heightForWidth(w)};
}

QSize ImageView::minimumSizeHint() const {
  // Small enough that a narrow column can still hold the image, at 48 by 16 plus insets.
  return image_.isNull() ? QSize(0, 0) : QSize(48 + 2 * inset_, 16 + 2 * inset_);
}

QRectF ImageView::image_rect() const {
  if (image_.isNull()) return {};
  const QRectF box = QRectF(rect()).adjusted(inset_, inset_, -inset_, -inset_);
  if (box.width() <= 0 || box.height() <= 0) return {};
  // Fits the image inside the inset box, never above its own size, and centres it: 1000×500 in a
  // 400×400 box scales by 0.4 to 400×200, 100 pixels from the top.
  const double scale = std::min({1.0, box.width() / image_.width(), box.height() / image_.height()});
  const double w = image_.width() * scale;
  const double h = image_.height() * scale;
  return {box.left() + (box.width() - w) / 2.0, box.top() + (box.height() - h) / 2.0, w, h};
}

namespace {

// In Format_RGBA8888 alpha is the fourth byte of each pixel in memory, and the AND of all pixels
// leaves 255 there only when every pixel's alpha is 255; a row with any lower alpha ends the scan.
bool every_pixel_opaque(const QImage& rgba) {
  const std::size_t width = static_cast<std::size_t>(rgba.width());
  for (int y = 0; y < rgba.height(); ++y) {
    // Whole pixels ANDed together, a row at a time: a loop the compiler
    // vectorises, where a test of each alpha byte would not be.
    const uchar* line = rgba.constScanLine(y);
    std::uint32_t all = 0xffffffff;
    for (std::size_t x = 0; x < width; ++x) {
      std::uint32_t pixel;
      std::memcpy(&pixel, line + x * 4, 4);
      all &= pixel;
    }
    std::uint8_t bytes[4];
    std::memcpy(bytes, &all, 4);
    if (bytes[3] != 255) return false;
  }
  return true;
}

}  // namespace

// The opacity test runs once per image and is cached in opaque_; the RGBX image reads image_'s
// bytes without a copy.
QImage ImageView::scaling_source() {
  if (image_.format() != QImage::Format_RGBA8888) return image_;
  if (!opaque_) opaque_ = every_pixel_opaque(image_);
  if (!*opaque_) return image_;
  // Qt premultiplies every pixel of an RGBA image before scaling it; for an
  // opaque one (every scan) that changes nothing but takes two thirds of the
  // time, so the same bytes are read as RGBX, which it scales as they are.
  return QImage(image_.constBits(), image_.width(), image_.height(), image_.bytesPerLine(), QImage::Format_RGBX8888);
}

void ImageView::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  // A scanned page is far larger than its view: scale once per size, not per paint.
  const QRectF target = image_rect();
  const QSize size = target.size().toSize();
  if (size.isEmpty()) return;
  // The scaled copy is kept until the shown size changes or set_image clears it.
  if (scaled_.size() != size) scaled_ = scaling_source().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QPainter painter(this);
  painter.drawImage(target.topLeft(), scaled_);
}

PagePreviewView::PagePreviewView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PagePreviewView::set_page(const QString& label, std::uint32_t page, std::uint32_t count) {
  // Unchanged values skip the accessible name and the repaint.
  if (label == label_ && page == page_ && count == count_) return;
  label_ = label;
  page_ = page;
  count_ = count;
  // A screen reader hears the label and the page position together; with no label, the caption
  // alone.
  setAccessibleName(label_.isEmpty() ? caption() : label_ + QStringLiteral(", ") + caption());
  update();
}

QString PagePreviewView::caption() const { return QStringLiteral("Page %1 of %2").arg(page_).arg(count_); }

QSize PagePreviewView::sizeHint() const { return {page_width + 8, page_height + caption_height + 6}; }

void PagePreviewView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The offsets leave room for the shadow drawn 3 pixels lower and put the 1-pixel edge on whole
  // pixels.
  const QRectF sheet(4.5, 2.5, page_width - 1, page_height - 1);
  // A soft shadow, the sheet, and grey lines standing in for text.
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors().shadow);
  painter.drawRoundedRect(sheet.translated(0, 3), 4, 4);
  painter.setBrush(colors().surface);
  painter.setPen(QPen(colors().border, 1));
  painter.drawRoundedRect(sheet, 4, 4);

  const double margin = 18;
  QRectF text_area = sheet.adjusted(margin, margin, -margin, -margin);
  QFont title_font = text_font(TextStyle::Heading, 12);
  painter.setFont(title_font);
  painter.setPen(colors().text);
  const QFontMetrics fm(title_font);
  painter.drawText(text_area.topLeft() + QPointF(0, fm.ascent()),
                   fm.elidedText(label_, Qt::ElideRight, static_cast<int>(text_area.width())));
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors().text_lines);
  double y = text_area.top() + fm.height() + 12;
  // Bars 6 pixels high every 14 pixels, every fifth cut to 55% width like the end of a paragraph,
  // while a whole bar still fits above the text area's bottom.
  for (int i = 0; y + 6 < text_area.bottom(); ++i, y += 14) {
    const double w = text_area.width() * ((i % 5 == 4) ? 0.55 : 1.0);
    painter.drawRoundedRect(QRectF(text_area.left(), y, w, 6), 3, 3);
  }

  QFont caption_font = text_font(TextStyle::Secondary, 13);
  painter.setFont(caption_font);
  painter.setPen(colors().secondary);
  // Centred across the widget's full width, in the band just under the sheet.
  painter.drawText(QRectF(0, sheet.bottom() + 6, width(), caption_height), Qt::AlignHCenter | Qt::AlignVCenter,
                   caption());
}

}  // namespace vimo_ui::qt
