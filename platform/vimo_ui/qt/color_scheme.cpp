// The desktop's light or dark preference.
//
// The portal's Settings interface answers ReadOne(group, key) with the value
// in a variant; portals older than version 2 only have Read, whose answer
// wraps that variant in a second one. SettingChanged(group, key, value)
// announces a change. A desktop without a portal leaves the platform
// palette as the only hint.
#include "vimo_ui/qt/color_scheme.h"

#include <utility>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPalette>
#include <QStyleHints>
#include <QVariant>

namespace vimo_ui::qt {

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString object_path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString color_scheme_key = QStringLiteral("color-scheme");

// The number inside one or two variants; nullopt for anything else.
std::optional<uint> portal_number(QVariant value) {
  for (int depth = 0; depth < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
    value = value.value<QDBusVariant>().variant();
  const int type = value.metaType().id();
  if (type == QMetaType::UInt) return value.toUInt();
  if (type == QMetaType::Int && value.toInt() >= 0) return static_cast<uint>(value.toInt());
  return std::nullopt;
}

// Waits in a local event loop rather than blocking the thread: a portal
// served from this very process (as in tests) answers through that loop.
std::optional<uint> read_setting(const QDBusConnection& bus, const QString& method, int timeout_ms) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, object_path, settings, method);
  call << appearance << color_scheme_key;
  QDBusPendingCall pending = bus.asyncCall(call, timeout_ms);
  if (!pending.isFinished()) {
    QDBusPendingCallWatcher watcher(pending);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  const QDBusMessage reply = pending.reply();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return portal_number(reply.arguments().first());
}

}  // namespace

ColorScheme platform_color_scheme() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  if (const auto hint = QGuiApplication::styleHints()->colorScheme(); hint != Qt::ColorScheme::Unknown)
    return hint == Qt::ColorScheme::Dark ? ColorScheme::Dark : ColorScheme::Light;
#endif
  const QPalette p = QGuiApplication::palette();
  return p.color(QPalette::WindowText).lightness() > p.color(QPalette::Window).lightness() ? ColorScheme::Dark
                                                                                           : ColorScheme::Light;
}

std::optional<ColorScheme> scheme_from_portal_value(uint value) {
  switch (value) {
    case 1: return ColorScheme::Dark;
    case 2: return ColorScheme::Light;
    default: return std::nullopt;
  }
}

ColorSchemeFollower::ColorSchemeFollower(QDBusConnection bus, ColorScheme fallback,
                                         std::function<void(ColorScheme)> on_change)
    : bus_(std::move(bus)), fallback_(fallback), current_(fallback), on_change_(std::move(on_change)) {
  if (bus_.isConnected())
    bus_.connect(service, object_path, settings, QStringLiteral("SettingChanged"), this,
                 SLOT(on_setting_changed(QString, QString, QDBusVariant)));
}

ColorSchemeFollower::~ColorSchemeFollower() {
  if (bus_.isConnected())
    bus_.disconnect(service, object_path, settings, QStringLiteral("SettingChanged"), this,
                    SLOT(on_setting_changed(QString, QString, QDBusVariant)));
}

ColorScheme ColorSchemeFollower::read_now(int timeout_ms) {
  std::optional<uint> value;
  if (bus_.isConnected()) {
    value = read_setting(bus_, QStringLiteral("ReadOne"), timeout_ms);
    if (!value) value = read_setting(bus_, QStringLiteral("Read"), timeout_ms);
  }
  report(value ? scheme_from_portal_value(*value) : std::nullopt);
  return current_;
}

void ColorSchemeFollower::on_setting_changed(const QString& group, const QString& key, const QDBusVariant& value) {
  if (group != appearance || key != color_scheme_key) return;
  const auto number = portal_number(value.variant());
  report(number ? scheme_from_portal_value(*number) : std::nullopt);
}

void ColorSchemeFollower::report(std::optional<ColorScheme> preferred) {
  const ColorScheme scheme = preferred.value_or(fallback_);
  if (scheme == current_) return;
  current_ = scheme;
  if (on_change_) on_change_(scheme);
}

}  // namespace vimo_ui::qt
