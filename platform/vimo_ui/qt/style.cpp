// The toolkit's look: quiet surfaces with one accent colour, light or dark.
#include "vimo_ui/qt/style.h"

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace vimo_ui::qt {

namespace {

const Palette light{
    .window{0xf5, 0xf6, 0xf8},
    .surface{0xff, 0xff, 0xff},
    .border{0xe3, 0xe6, 0xea},
    .text{0x1f, 0x29, 0x37},
    .secondary{0x5f, 0x67, 0x73},
    .accent{0x25, 0x63, 0xeb},
    .on_accent{0xff, 0xff, 0xff},
    .accent_hover{0x1d, 0x4e, 0xd8},
    .accent_down{0x1e, 0x40, 0xaf},
    .accent_focus{0x1e, 0x3a, 0x8a},
    .control_border{0xcf, 0xd4, 0xdb},
    .control_hover{0xf1, 0xf4, 0xf8},
    .control_down{0xe6, 0xea, 0xf0},
    .link{0x1d, 0x4e, 0xd8},
    .link_hover{0xea, 0xf0, 0xfd},
    .link_down{0xdc, 0xe6, 0xfb},
    .track{0xe6, 0xe9, 0xee},
    .text_lines{0xe4, 0xe7, 0xeb},
    .shadow{0, 0, 0, 18},
    .scrim{15, 23, 42, 110},
    .success_fill{0xec, 0xfd, 0xf3},
    .success_edge{0x12, 0xa1, 0x50},
    .warning_fill{0xff, 0xf8, 0xe6},
    .warning_edge{0xd9, 0x8a, 0x00},
    .error_fill{0xfd, 0xf0, 0xf0},
    .error_edge{0xd3, 0x3a, 0x3a},
};

// The same design at night: surfaces step up in lightness as they come
// forward, text is light grey rather than white to keep glare down, and
// the accent keeps its blue so that white captions on it stay readable.
const Palette dark{
    .window{0x12, 0x14, 0x18},
    .surface{0x1c, 0x1f, 0x24},
    .border{0x2e, 0x33, 0x3b},
    .text{0xe6, 0xe8, 0xeb},
    .secondary{0xa7, 0xad, 0xb7},
    .accent{0x25, 0x63, 0xeb},
    .on_accent{0xff, 0xff, 0xff},
    .accent_hover{0x1d, 0x4e, 0xd8},
    .accent_down{0x1e, 0x40, 0xaf},
    .accent_focus{0x93, 0xb4, 0xff},
    .control_border{0x45, 0x4b, 0x55},
    .control_hover{0x26, 0x2a, 0x31},
    .control_down{0x2e, 0x33, 0x3b},
    .link{0x8a, 0xb4, 0xf8},
    .link_hover{0x1e, 0x2a, 0x40},
    .link_down{0x24, 0x34, 0x4f},
    .track{0x2e, 0x33, 0x3b},
    .text_lines{0x3a, 0x3f, 0x48},
    .shadow{0, 0, 0, 70},
    .scrim{0, 0, 0, 130},
    .success_fill{0x13, 0x26, 0x1b},
    .success_edge{0x2f, 0xb3, 0x6b},
    .warning_fill{0x2a, 0x22, 0x10},
    .warning_edge{0xe0, 0xa5, 0x26},
    .error_fill{0x2c, 0x15, 0x17},
    .error_edge{0xe5, 0x53, 0x4b},
};

ColorScheme current_scheme = ColorScheme::Light;

QPalette application_palette(const Palette& c, QPalette p) {
  // Every colour group alike, as Qt's own light palette does for these
  // roles; only disabled text is set apart below.
  p.setColor(QPalette::Window, c.window);
  p.setColor(QPalette::WindowText, c.text);
  p.setColor(QPalette::Base, c.surface);
  p.setColor(QPalette::AlternateBase, c.window);
  p.setColor(QPalette::Text, c.text);
  p.setColor(QPalette::Button, c.surface);
  p.setColor(QPalette::ButtonText, c.text);
  p.setColor(QPalette::Highlight, c.accent);
  p.setColor(QPalette::HighlightedText, c.on_accent);
  p.setColor(QPalette::PlaceholderText, c.secondary);
  p.setColor(QPalette::ToolTipBase, c.surface);
  p.setColor(QPalette::ToolTipText, c.text);
  // Fusion draws field frames, check boxes and scroll bars from these.
  p.setColor(QPalette::Light, c.surface);
  p.setColor(QPalette::Midlight, c.control_border);
  p.setColor(QPalette::Mid, c.control_border);
  p.setColor(QPalette::Dark, c.border);
  p.setColor(QPalette::Shadow, c.window);
  // Disabled controls are exempt from contrast rules but must still read
  // as controls of this scheme, only quieter.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, c.secondary);
  return p;
}

}  // namespace

const Palette& light_palette() { return light; }
const Palette& dark_palette() { return dark; }
const Palette& colors() { return current_scheme == ColorScheme::Dark ? dark : light; }
ColorScheme color_scheme() { return current_scheme; }

void apply_look(QApplication& app, ColorScheme scheme) {
  app.setStyle("Fusion");
  // The family is the desktop's (the platform theme's general font); only
  // the size is the design's.
  QFont f = app.font();
  f.setPixelSize(14);
  app.setFont(f);
  current_scheme = scheme;
  app.setPalette(application_palette(colors(), app.palette()));
}

void set_color_scheme(ColorScheme scheme) {
  if (scheme == current_scheme) return;
  current_scheme = scheme;
  QApplication::setPalette(application_palette(colors(), QApplication::palette()));
}

QFont text_font(TextStyle style, int size_px) {
  QFont f = QApplication::font();
  f.setPixelSize(size_px > 0 ? size_px : 14);
  f.setWeight(style == TextStyle::Heading ? QFont::DemiBold : QFont::Normal);
  return f;
}

namespace {

QByteArray icon_source(IconRole role) {
  static QHash<int, QByteArray> cache;
  auto it = cache.find(static_cast<int>(role));
  if (it != cache.end()) return *it;
  QFile file(QStringLiteral(":/vimo_ui/icons/%1.svg")
                 .arg(QString::fromUtf8(icon_role_name(role).data(), static_cast<int>(icon_role_name(role).size()))));
  QByteArray data;
  if (file.open(QIODevice::ReadOnly)) data = file.readAll();
  cache.insert(static_cast<int>(role), data);
  return data;
}

}  // namespace

QPixmap icon_pixmap(IconRole role, int size_px, const QColor& color, qreal device_pixel_ratio) {
  const int side = std::max(1, size_px);
  // Drawn once per role, size, colour and pixel ratio: a screen shows the
  // same few icons many times (one per printer card), and drawing the SVG
  // was a tenth of mounting the dashboard.
  static QHash<QString, QPixmap> drawn;
  const QString key =
      QStringLiteral("%1/%2/%3/%4").arg(static_cast<int>(role)).arg(side).arg(color.name()).arg(device_pixel_ratio);
  if (const auto it = drawn.constFind(key); it != drawn.constEnd()) return *it;
  QByteArray svg = icon_source(role);
  // The artwork is drawn in one ink colour; swap it for the wanted one.
  svg.replace("#1f2937", color.name().toLatin1());
  QSvgRenderer renderer(svg);
  QPixmap pixmap(QSize(side, side) * device_pixel_ratio);
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  pixmap.fill(Qt::transparent);
  if (renderer.isValid()) {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
  }
  drawn.insert(key, pixmap);
  return pixmap;
}

QIcon role_icon(IconRole role, const QColor& color) {
  // Drawn once per role and colour: buttons are made on every screen change.
  static QHash<QString, QIcon> cache;
  const QString key = QString::number(static_cast<int>(role)) + color.name();
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QIcon icon;
  for (int side : {16, 20, 24, 32, 48}) icon.addPixmap(icon_pixmap(role, side, color));
  cache.insert(key, icon);
  return icon;
}

}  // namespace vimo_ui::qt
