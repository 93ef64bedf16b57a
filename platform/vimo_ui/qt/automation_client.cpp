// A thin client: one call on the session bus, its answer printed.
#include "vimo_ui/qt/automation_client.h"

#include <cstdio>

#include <QDBusConnection>
#include <QDBusMessage>

#include "vimo_ui/automation.h"
#include "vimo_ui/qt/automation_bus.h"

namespace vimo_ui::qt {

namespace {

constexpr int call_timeout_ms = 30000;

// The call's answer, or nothing after printing why.
std::optional<QDBusMessage> call_on(const std::string& app_id, const std::string& program, const char* interface,
                                    const QString& method, const QVariantList& arguments) {
  // Without a session bus there is no instance to reach, so the client prints why and fails before
  // it builds a message.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "%s: no session bus to reach a running instance\n", program.c_str());
    return std::nullopt;
  }
  const QString name = QString::fromStdString(app_id);
  // The bus name and the object path both come from the id, so "org.vimo.pagora" is addressed at
  // "/org/vimo/pagora", which is where publish registers the object.
  QDBusMessage message = QDBusMessage::createMethodCall(name, object_path_for(name), QLatin1String(interface), method);
  message.setArguments(arguments);
  // The call blocks until a reply, an error or the timeout. Anything but a reply, including the
  // error message a timeout produces, ends in the failure branch.
  const QDBusMessage answer = bus.call(message, QDBus::Block, call_timeout_ms);
  if (answer.type() != QDBusMessage::ReplyMessage) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(),
                 qPrintable(answer.errorMessage().isEmpty() ? answer.errorName() : answer.errorMessage()));
    return std::nullopt;
  }
  return answer;
}

// The single string an automation call answered.
std::optional<std::string> call(const std::string& app_id, const std::string& program, const QString& method,
                                const QVariantList& arguments) {
  const auto answer = call_on(app_id, program, automation_interface, method, arguments);
  if (!answer) return std::nullopt;
  // Each automation method answers exactly one string. A reply with zero or several arguments
  // counts as a failure, and nothing is printed to stdout.
  if (answer->arguments().size() != 1) {
    std::fprintf(stderr, "%s: the running instance answered something else\n", program.c_str());
    return std::nullopt;
  }
  return answer->arguments().front().toString().toStdString();
}

}  // namespace

int list_actions(const std::string& app_id, const std::string& program) {
  const auto list = call(app_id, program, QStringLiteral("ListResources"), {});
  if (!list) return 1;
  // ListResources takes no arguments. Its JSON is turned into the printed tab-separated lines by
  // automation::action_lines.
  const std::string lines = automation::action_lines(*list);
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  return 0;
}

int activate_action(const std::string& app_id, const std::string& program, const std::string& action) {
  // The arguments follow ActivateAction(s, av, a{sv}): the action's name, an empty parameter list
  // and empty platform data.
  const QVariantList arguments = {QString::fromStdString(action), QVariantList{}, QVariantMap{}};
  // The reply's contents are not read; any reply at all counts as success.
  return call_on(app_id, program, application_interface, QStringLiteral("ActivateAction"), arguments) ? 0 : 1;
}

int invoke_action(const std::string& app_id, const std::string& program, const std::string& resource_id,
                  const std::string& action, const std::optional<std::string>& arguments_json) {
  const auto answer = call(app_id, program, QStringLiteral("InvokeAction"),
                           {QString::fromStdString(resource_id), QString::fromStdString(action),
                            QString::fromStdString(arguments_json.value_or(""))});
  if (!answer) return 1;
  std::printf("%s\n", answer->c_str());
  // The JSON is printed whatever it says. Only the exit status depends on whether result_status
  // reads Handled.
  return automation::result_status(*answer) == vimo_actions::InvokeStatus::Handled ? 0 : 1;
}

}  // namespace vimo_ui::qt
