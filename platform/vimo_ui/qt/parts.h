// Small pieces the kinds' bindings share: text conversion, bare layouts,
// plain-text labels in a text style, and the toolkit's spacings.
#pragma once

#include <string_view>

#include <QBoxLayout>
#include <QLabel>
#include <QSize>
#include <QString>

#include "vimo_ui/widgets.h"

namespace vimo_ui::qt {

constexpr int row_spacing = 12;
constexpr int card_padding = 20;
constexpr int field_max_width = 360;
// The narrowest and lowest window every page is made to work in.
constexpr int min_window_width = 480;
constexpr int min_window_height = 360;
// Room for a window manager's frame around a window: borders and a title bar.
constexpr QSize typical_frame(16, 48);

inline QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A vertical layout with no margins and no spacing: all distance between
// items comes from the tree's own gaps.
QVBoxLayout* bare_column(QWidget* owner);

// A label for shown text: plain text (texts are data, never markup),
// wrapped onto further lines, top left.
QLabel* wrapped_label(QWidget* parent);

void set_text(QLabel* label, const QString& text);
void set_label_style(QLabel* label, TextStyle style, int size_px);

}  // namespace vimo_ui::qt
