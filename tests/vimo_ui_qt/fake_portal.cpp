/*
 * Provides a fake desktop portal that tests run on its own named session-bus connection. It serves
 * the Settings and FileChooser interfaces through one virtual object at the portal's object path.
 * Each OpenFile or SaveFile call is recorded under the mutex and answered at once with a Request
 * path. The result comes only when the test calls respond with an index into calls(). Settings
 * reads answer from a stored colour scheme, and the change methods emit SettingChanged from the
 * same connection. start must run before any of this reaches callers, and leave or the destructor
 * undoes it.
 */
#include "fake_portal.h"

#include <atomic>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QStringList>

namespace testing_portal {

namespace {

const QString object_path = QStringLiteral("/org/freedesktop/portal/desktop");

// One filter, a(sa(us)) element, as "name: mime a/b, glob *".
QString read_filter(const QDBusArgument& in) {
  QString name;
  QStringList rules;
  in.beginStructure();
  in >> name;
  in.beginArray();
  while (!in.atEnd()) {
    uint kind = 0;
    QString pattern;
    in.beginStructure();
    in >> kind >> pattern;
    in.endStructure();
    rules.push_back((kind == 1 ? QStringLiteral("mime ") : QStringLiteral("glob ")) + pattern);
  }
  in.endArray();
  in.endStructure();
  return name + QStringLiteral(": ") + rules.join(QStringLiteral(", "));
}

// The choices, a(ssa(ss)s), as "id: label [a=A, b=B] initial a" joined by " | ".
QString read_choices(const QDBusArgument& in) {
  // A value of any other shape is not walked; its signature is reported as text so a test
  // assertion shows what arrived.
  if (in.currentSignature() != QLatin1String("a(ssa(ss)s)"))
    return QStringLiteral("signature ") + in.currentSignature();
  QStringList choices;
  in.beginArray();
  while (!in.atEnd()) {
    QString id, label, initial;
    QStringList options;
    in.beginStructure();
    in >> id >> label;
    in.beginArray();
    while (!in.atEnd()) {
      QString option, text;
      in.beginStructure();
      in >> option >> text;
      in.endStructure();
      options.push_back(option + '=' + text);
    }
    in.endArray();
    in >> initial;
    in.endStructure();
    // For example ("paper", "Paper", [("a4","A4"),("a5","A5")], "a4") becomes "paper: Paper
    // [a4=A4, a5=A5] initial a4".
    choices.push_back(id + QStringLiteral(": ") + label + QStringLiteral(" [") + options.join(QStringLiteral(", ")) +
                      QStringLiteral("] initial ") + initial);
  }
  in.endArray();
  return choices.join(QStringLiteral(" | "));
}

// Turns the a{sv} options into a map a test can compare with strings. The choices, filters and
// current_filter entries are replaced by their text forms, and every other entry is kept as the
// bus delivered it.
QVariantMap readable_options(const QVariant& value) {
  QVariantMap options = qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  if (options.contains(QStringLiteral("choices"))) {
    options[QStringLiteral("choices")] = read_choices(options[QStringLiteral("choices")].value<QDBusArgument>());
  }
  if (options.contains(QStringLiteral("filters"))) {
    const auto in = options[QStringLiteral("filters")].value<QDBusArgument>();
    QStringList filters;
    // Filters are rendered only when they match the expected array type; otherwise the entry
    // becomes "signature " plus what was sent.
    if (in.currentSignature() == QLatin1String("a(sa(us))")) {
      in.beginArray();
      while (!in.atEnd()) filters.push_back(read_filter(in));
      in.endArray();
    } else {
      filters.push_back(QStringLiteral("signature ") + in.currentSignature());
    }
    options[QStringLiteral("filters")] = filters.join(QStringLiteral(" | "));
  }
  if (options.contains(QStringLiteral("current_filter"))) {
    const auto in = options[QStringLiteral("current_filter")].value<QDBusArgument>();
    options[QStringLiteral("current_filter")] = in.currentSignature() == QLatin1String("(sa(us))")
                                                    ? read_filter(in)
                                                    : QStringLiteral("signature ") + in.currentSignature();
  }
  return options;
}

}  // namespace

// The metatypes are registered once per process, under call_once, so that the returned
// QList<AnsweredChoice> marshals as a(ss) when it is placed in a Response's results dictionary.
QVariant FakePortal::choices_answer(const std::vector<std::pair<QString, QString>>& choices) {
  static std::once_flag once;
  std::call_once(once, [] {
    qDBusRegisterMetaType<AnsweredChoice>();
    qDBusRegisterMetaType<QList<AnsweredChoice>>();
  });
  QList<AnsweredChoice> list;
  for (const auto& [id, option] : choices) list.push_back({id, option});
  return QVariant::fromValue(list);
}

FakePortal::FakePortal(Reply reply) : reply_(reply) {
  // The shared counter gives each instance its own connection name, such as fake-portal-1 and then
  // fake-portal-2. Portals created in one process therefore never share a named QDBusConnection.
  static std::atomic<int> count{0};
  connection_name_ = QStringLiteral("fake-portal-%1").arg(++count);
}

FakePortal::~FakePortal() { leave(); }

bool FakePortal::start() {
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_name_);
  if (!bus.isConnected()) return false;
  // The object before the name: a caller that sees the name finds the object.
  if (!bus.registerVirtualObject(object_path, this)) return false;
  // on_bus_ is set only from the name registration, so leave has work to do only after start fully
  // succeeded.
  on_bus_ = bus.registerService(service);
  return on_bus_;
}

std::vector<FakePortal::Call> FakePortal::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakePortal::respond(std::size_t index, const QVariantList& arguments) {
  // at throws for an index that no recorded call has. The signal goes out on the portal's own
  // connection, so its sender is the portal's unique name.
  const QString path = calls().at(index).request_path;
  QDBusMessage signal =
      QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
  signal.setArguments(arguments);
  QDBusConnection(connection_name_).send(signal);
}

void FakePortal::leave() {
  if (!on_bus_) return;
  on_bus_ = false;
  QDBusConnection::disconnectFromBus(connection_name_);
  // Wait until the bus has told everyone, so the next test starts clean.
  QElapsedTimer timer;
  timer.start();
  auto* names = QDBusConnection::sessionBus().interface();
  // The check uses the default session connection, which is separate from the one just dropped. It
  // polls for up to 5000 ms, pumping events in 10 ms slices, until the bus no longer lists the
  // service name.
  while (names && names->isServiceRegistered(service).value() && timer.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // A few more event rounds let anything still queued for this process be delivered before the
  // next test.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void FakePortal::set_color_scheme(std::optional<uint> value) {
  std::lock_guard lock(mutex_);
  color_scheme_ = value;
}

void FakePortal::change_color_scheme(uint value) {
  set_color_scheme(value);
  // The value is stored before the signal is sent, so a listener that reads the setting again on
  // SettingChanged sees the new value.
  change_other_setting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), value);
}

void FakePortal::change_other_setting(const QString& group, const QString& key, uint value) {
  QDBusMessage signal = QDBusMessage::createSignal(object_path, QStringLiteral("org.freedesktop.portal.Settings"),
                                                   QStringLiteral("SettingChanged"));
  // The value is wrapped in a QDBusVariant so the signal carries the (ssv) signature that
  // SettingChanged declares.
  signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
  QDBusConnection(connection_name_).send(signal);
}

int FakePortal::settings_reads() const {
  std::lock_guard lock(mutex_);
  return settings_reads_;
}

// Returns false for any other member or signature so QtDBus treats the message as unhandled. Every
// Read or ReadOne with (ss) is counted, including a ReadOne refused because it is switched off.
bool FakePortal::handle_settings(const QDBusMessage& message, const QDBusConnection& connection) {
  const bool read_one = message.member() == QLatin1String("ReadOne");
  if (!read_one && message.member() != QLatin1String("Read")) return false;
  if (message.signature() != QLatin1String("ss")) return false;
  std::optional<uint> value;
  {
    std::lock_guard lock(mutex_);
    ++settings_reads_;
    value = color_scheme_;
  }
  // This makes the portal behave like one that only has Read, answering ReadOne with
  // UnknownMethod.
  if (read_one && !read_one_) {
    connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             QStringLiteral("No such method ReadOne")));
    return true;
  }
  const QVariantList args = message.arguments();
  // The signature check above guarantees two arguments. Only appearance/color-scheme with a stored
  // value is answered; anything else gets NotFound.
  if (!value || args[0].toString() != QLatin1String("org.freedesktop.appearance") ||
      args[1].toString() != QLatin1String("color-scheme")) {
    connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found")));
    return true;
  }
  // Read wraps the value in a second variant; ReadOne does not.
  const QDBusVariant inner(QVariant::fromValue(*value));
  // Passing a QVariant that holds a QDBusVariant makes the reply's argument a D-Bus variant, with
  // a u inside for ReadOne and a further variant holding the u for Read.
  connection.send(message.createReply(read_one ? QVariant::fromValue(inner)
                                               : QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
  return true;
}

// The path is ignored, and both interfaces are always listed, whatever the Reply mode.
QString FakePortal::introspect(const QString&) const {
  return QStringLiteral(
      "<interface name=\"org.freedesktop.portal.Settings\">"
      "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"v\" direction=\"out\"/></method>"
      "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"v\" direction=\"out\"/></method>"
      "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
      "</interface>"
      "<interface name=\"org.freedesktop.portal.FileChooser\">"
      "<method name=\"OpenFile\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
      "<method name=\"SaveFile\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
      "<arg type=\"a{sv}\" direction=\"in\"/><arg type=\"o\" direction=\"out\"/></method>"
      "</interface>");
}

bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.interface() == QLatin1String("org.freedesktop.portal.Settings"))
    return handle_settings(message, connection);
  const bool chooser = message.interface() == QLatin1String("org.freedesktop.portal.FileChooser") &&
                       (message.member() == QLatin1String("OpenFile") || message.member() == QLatin1String("SaveFile"));
  // The (ssa{sv}) check guarantees the three arguments read below.
  if (!chooser || message.signature() != QLatin1String("ssa{sv}")) return false;
  if (reply_ == Reply::NoFileChooser) {
    connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                             QStringLiteral("No such interface")));
    return true;
  }
  if (reply_ == Reply::Failure) {
    connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                             QStringLiteral("the backend crashed")));
    return true;
  }
  const QVariantList args = message.arguments();
  Call call{message.member(), args[0].toString(), args[1].toString(), readable_options(args[2]), {}};
  // The caller's unique name loses its leading colon and has its dots turned into underscores.
  // With the handle_token vimo5, the name :1.42 gives .../request/1_42/vimo5.
  QString sender = message.service().mid(1);
  sender.replace('.', '_');
  const QString token = call.options.value(QStringLiteral("handle_token")).toString();
  {
    std::lock_guard lock(mutex_);
    // For OwnHandle the number is the call's index before the push, so the first call gets
    // old_style_0, which matches the index that respond takes.
    call.request_path = reply_ == Reply::OwnHandle
                            ? object_path + QStringLiteral("/request/old_style_%1").arg(calls_.size())
                            : object_path + QStringLiteral("/request/") + sender + '/' + token;
    // The call is stored before the reply is sent, so a test that sees the reply also finds the
    // call in calls().
    calls_.push_back(call);
  }
  connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(call.request_path))));
  return true;
}

}  // namespace testing_portal
