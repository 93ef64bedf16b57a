// The automation object on the session bus. Every argument a client sends is
// untrusted: wrong signatures get an error reply, everything else goes to the
// toolkit's automation routing, which answers each input with a result.
#include "vimo_ui/qt/automation_bus.h"

#include <dbus/dbus.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "vimo_ui/automation.h"
#include "vimo_ui/kinds.h"

namespace vimo_ui::qt {

namespace {

constexpr int activate_timeout_ms = 10000;
// No call the object answers needs more text than this (in UTF-16 units, all
// arguments together); a larger one is refused before anything decodes it.
constexpr qsizetype largest_call = qsizetype{4} << 20;
// Above any message a bus passes on: its limits are 32-bit signed numbers.
constexpr long never_pause = long{1} << 31;

// libdbus stops reading a connection's socket while the messages it has read
// and not yet released add up to more than the connection's received-size
// limit (63 MiB unless set), and starts reading again from whichever thread
// releases the message that brings them back under it. The calls to this
// object are released on the user-interface thread, and QtDBus refuses to
// enable a socket notifier from any thread but its own ("Socket notifiers
// cannot be enabled or disabled from another thread"): after one call above
// the limit the socket was never read again, for every user of the
// connection. With the limit above the largest message the bus delivers,
// reading never pauses, so it never has to be restarted from the wrong thread.
void never_pause_reading(const QDBusConnection& bus) {
  if (auto* connection = static_cast<DBusConnection*>(bus.internalPointer()))
    dbus_connection_set_max_received_size(connection, never_pause);
}

qsizetype text_size(const QVariantList& args) {
  qsizetype size = 0;
  for (const QVariant& arg : args)
    if (arg.typeId() == QMetaType::QString) size += arg.toString().size();
  return size;
}

const QString introspection = QStringLiteral(
    "<interface name=\"org.vimo.Automation1\">"
    "<method name=\"ListResources\"><arg name=\"resources\" type=\"s\" direction=\"out\"/></method>"
    "<method name=\"InvokeAction\"><arg name=\"resource_id\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"action_name\" type=\"s\" direction=\"in\"/><arg name=\"arguments_json\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"result\" type=\"s\" direction=\"out\"/></method>"
    "<method name=\"InvokeOperation\"><arg name=\"execution_kind\" type=\"y\" direction=\"in\"/>"
    "<arg name=\"operation_type\" type=\"s\" direction=\"in\"/><arg name=\"argument_json\" type=\"s\" "
    "direction=\"in\"/>"
    "<arg name=\"result\" type=\"s\" direction=\"out\"/></method>"
    "<method name=\"DescribeView\"><arg name=\"view\" type=\"s\" direction=\"out\"/></method>"
    "</interface>"
    "<interface name=\"org.freedesktop.Application\">"
    "<method name=\"Activate\"><arg name=\"platform_data\" type=\"a{sv}\" direction=\"in\"/></method>"
    "<method name=\"Open\"><arg name=\"uris\" type=\"as\" direction=\"in\"/>"
    "<arg name=\"platform_data\" type=\"a{sv}\" direction=\"in\"/></method>"
    "<method name=\"ActivateAction\"><arg name=\"action_name\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"parameter\" type=\"av\" direction=\"in\"/>"
    "<arg name=\"platform_data\" type=\"a{sv}\" direction=\"in\"/></method>"
    "</interface>");

std::string utf8(const QVariant& v) { return v.toString().toStdString(); }

void present(QWidget* window) {
  if (!window) return;
  if (window->isMinimized())
    window->showNormal();
  else
    window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

QString object_path_for(const QString& app_id) {
  QString path = QStringLiteral("/") + app_id;
  path.replace('.', '/');
  path.replace('-', '_');
  return path;
}

AutomationObject::AutomationObject(EventLoopHost& host) : host_(host) {}

QString AutomationObject::introspect(const QString&) const { return introspection; }

bool AutomationObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  const QString iface = message.interface();
  const QString member = message.member();
  const QString signature = message.signature();
  const QVariantList args = message.arguments();
  // A call may leave out the interface; the member names are distinct.
  const bool automation = iface.isEmpty() || iface == QLatin1String(automation_interface);
  const bool application = iface.isEmpty() || iface == QLatin1String(application_interface);

  auto reply = [&](const std::string& text) { connection.send(message.createReply(QString::fromStdString(text))); };
  auto empty_reply = [&] { connection.send(message.createReply()); };
  auto error = [&](QDBusError::ErrorType type, const QString& text) {
    connection.send(message.createErrorReply(type, text));
  };
  // Each call that changes something is followed by a pass over what it sent.
  auto settle = [&](const vimo_actions::InvokeResult& result) {
    if (result.status == vimo_actions::InvokeStatus::Handled) host_.pump();
  };

  struct Method {
    bool ours;
    const char* name;
    const char* signature;
  };
  static const Method methods[] = {
      {true, "ListResources", ""}, {true, "InvokeAction", "sss"}, {true, "InvokeOperation", "yss"},
      {true, "DescribeView", ""},  {false, "Activate", "a{sv}"},  {false, "ActivateAction", "sava{sv}"},
      {false, "Open", "asa{sv}"},
  };
  const Method* method = nullptr;
  for (const auto& m : methods) {
    if ((m.ours ? automation : application) && member == QLatin1String(m.name)) method = &m;
  }
  if (!method) return false;  // Introspect and the other standard calls
  if (signature != QLatin1String(method->signature)) {
    error(QDBusError::InvalidArgs,
          QStringLiteral("%1 takes (%2), not (%3)").arg(member, QLatin1String(method->signature), signature));
    return true;
  }
  if (text_size(args) > largest_call) {
    error(QDBusError::LimitsExceeded, QStringLiteral("the call is larger than %1 characters").arg(largest_call));
    return true;
  }
  Widget* root = host_.root();
  if (!root) {
    error(QDBusError::Failed, QStringLiteral("the program has no window yet"));
    return true;
  }

  if (member == QLatin1String("ListResources")) {
    reply(automation::resources_json(automation::resources(*root)));
  } else if (member == QLatin1String("DescribeView")) {
    reply(describe_json(*root));
  } else if (member == QLatin1String("InvokeAction")) {
    const auto result = automation::invoke_action(*root, utf8(args[0]), utf8(args[1]), utf8(args[2]));
    settle(result);
    reply(automation::result_json(result));
  } else if (member == QLatin1String("InvokeOperation")) {
    const auto kind = static_cast<vimo_actions::ExecutionKind>(args[0].value<uchar>());
    const auto result = automation::invoke_operation(*root, kind, utf8(args[1]), utf8(args[2]));
    settle(result);
    reply(automation::result_json(result));
  } else if (member == QLatin1String("Activate")) {
    present(host_.window());
    empty_reply();
  } else if (member == QLatin1String("ActivateAction")) {
    // The desktop offers these from the launcher, so the window comes up too.
    present(host_.window());
    const auto result = automation::activate_action(*root, utf8(args[0]));
    settle(result);
    if (result.status == vimo_actions::InvokeStatus::Failed) {
      error(result.error == "unknown action" ? QDBusError::InvalidArgs : QDBusError::Failed,
            QString::fromStdString(result.error));
    } else if (result.status == vimo_actions::InvokeStatus::NotHandled) {
      error(QDBusError::NotSupported, QStringLiteral("the action was not handled"));
    } else {
      empty_reply();
    }
  } else {  // Open
    error(QDBusError::NotSupported, QStringLiteral("this program opens no files"));
  }
  return true;
}

Publication publish(QDBusConnection bus, const QString& app_id, AutomationObject& object) {
  if (!bus.isConnected() || !bus.interface()) return Publication::Unavailable;
  never_pause_reading(bus);
  const QString path = object_path_for(app_id);
  // The object first: a client that sees the name finds the object.
  if (!bus.registerVirtualObject(path, &object)) return Publication::Unavailable;
  const auto answer = bus.interface()->registerService(app_id, QDBusConnectionInterface::DontQueueService,
                                                       QDBusConnectionInterface::DontAllowReplacement);
  if (answer.isValid() && answer.value() == QDBusConnectionInterface::ServiceRegistered) return Publication::Published;
  bus.unregisterObject(path);
  return answer.isValid() ? Publication::Taken : Publication::Unavailable;
}

bool is_published(QDBusConnection bus, const QString& app_id) {
  if (!bus.isConnected() || !bus.interface()) return false;
  const auto answer = bus.interface()->isServiceRegistered(app_id);
  return answer.isValid() && answer.value();
}

QString activate_published(QDBusConnection bus, const QString& app_id) {
  QDBusMessage call = QDBusMessage::createMethodCall(app_id, object_path_for(app_id),
                                                     QLatin1String(application_interface), QStringLiteral("Activate"));
  call << QVariantMap{};
  const QDBusMessage answer = bus.call(call, QDBus::Block, activate_timeout_ms);
  if (answer.type() == QDBusMessage::ReplyMessage) return {};
  return answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage();
}

}  // namespace vimo_ui::qt
