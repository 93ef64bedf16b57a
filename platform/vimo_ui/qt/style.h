// The toolkit's look: light and dark palettes, text fonts and the role icons.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "vimo_ui/widgets.h"

class QApplication;

namespace vimo_ui::qt {

enum class ColorScheme { Light, Dark };

// Every colour the toolkit paints with. The two schemes are one design:
// each entry has the same role in both, and every text colour meets WCAG AA
// against the surfaces it is drawn on.
struct Palette {
  QColor window;     // behind everything
  QColor surface;    // cards, fields, plain buttons
  QColor border;     // card edges and dividers
  QColor text;       // body text and icons
  QColor secondary;  // de-emphasised text
  QColor accent;     // the emphasised button, chosen segments, focus
  QColor on_accent;  // text and icons on the accent
  QColor accent_hover, accent_down;
  QColor accent_focus;  // the focus ring of the emphasised button
  QColor control_border, control_hover, control_down;
  QColor link;  // a plain button's caption
  QColor link_hover, link_down;
  QColor track;       // a progress bar's empty part
  QColor text_lines;  // the grey lines standing in for text on a page preview
  QColor shadow;      // under a page preview
  QColor scrim;       // over the part of a page a crop leaves out
  QColor success_fill, success_edge, warning_fill, warning_edge, error_fill, error_edge;
};

const Palette& light_palette();
const Palette& dark_palette();
// The palette of the scheme in use. Painting code reads it when it paints
// and bindings when they show a tree, so a scheme change shows at the next
// repaint and render.
const Palette& colors();
ColorScheme color_scheme();

// Style, palette and base font for the whole application. Surfaces and
// buttons paint themselves; there is no style sheet to match per widget.
// The base font keeps the desktop's family at the design's size.
void apply_look(QApplication& app, ColorScheme scheme = ColorScheme::Light);
// Switches the palette in use and the application palette; the caller
// renders the tree again so that tinted icons follow.
void set_color_scheme(ColorScheme scheme);

// The font of a text style at a pixel size.
QFont text_font(TextStyle style, int size_px);

// A role icon drawn in one colour; icons are tinted so that the emphasised
// button can show them light on its accent background.
QPixmap icon_pixmap(IconRole role, int size_px, const QColor& color, qreal device_pixel_ratio = 1.0);
QIcon role_icon(IconRole role, const QColor& color);

}  // namespace vimo_ui::qt
