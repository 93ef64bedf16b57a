// Which colour scheme the desktop prefers, and word when that changes: the
// XDG desktop portal's appearance setting where a portal answers, else the
// platform's own palette.
#pragma once

#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include "vimo_ui/qt/style.h"

namespace vimo_ui::qt {

// The platform's preference, for a desktop without a portal: light unless
// its palette draws light text on a dark window. Ask before apply_look,
// which replaces the application palette with the toolkit's.
ColorScheme platform_color_scheme();

// The portal's "color-scheme" value: 1 prefers dark, 2 prefers light, 0 (or
// anything else) states no preference.
std::optional<ColorScheme> scheme_from_portal_value(uint value);

// Follows org.freedesktop.appearance color-scheme on the given bus. Make it
// on the user-interface thread; changes arrive there through the event loop.
class ColorSchemeFollower final : public QObject {
  Q_OBJECT

 public:
  // fallback: the scheme when no portal answers or it states no preference.
  // on_change: called with the new scheme each time it differs from the
  // last one reported (or, first, from the fallback).
  ColorSchemeFollower(QDBusConnection bus, ColorScheme fallback, std::function<void(ColorScheme)> on_change);
  ~ColorSchemeFollower() override;

  // Asks the portal once, waiting at most timeout_ms for its answer (a
  // portal started on demand takes a moment); without one, the fallback.
  ColorScheme read_now(int timeout_ms = 1000);
  ColorScheme current() const { return current_; }

 private Q_SLOTS:
  // QtDBus delivers signals only to slots named by their signature.
  void on_setting_changed(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  void report(std::optional<ColorScheme> preferred);

  QDBusConnection bus_;
  ColorScheme fallback_;
  ColorScheme current_;
  std::function<void(ColorScheme)> on_change_;
};

}  // namespace vimo_ui::qt
