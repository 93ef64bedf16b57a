// Publishing a running program on the desktop's session bus: its automation
// interface and the desktop's application interface on one object, under
// the program's id as bus name ("org.vimo.pagora" at "/org/vimo/pagora").
#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>

#include "vimo_ui/qt/host.h"

namespace vimo_ui::qt {

inline constexpr char automation_interface[] = "org.vimo.Automation1";
inline constexpr char application_interface[] = "org.freedesktop.Application";

// The object path of an id: "/org/vimo/pagora" for "org.vimo.pagora".
QString object_path_for(const QString& app_id);

// Answers on the user-interface thread, where QtDBus delivers calls to an
// object that lives there. After an invocation that was handled it lets the
// root work through what the invocation sent before replying, so a client
// that invokes and then describes sees the effect.
//
//   org.vimo.Automation1
//     ListResources() -> s             the resources now offered, as JSON
//     InvokeAction(s id, s action, s arguments_json) -> s
//     InvokeOperation(y kind, s operation_type, s argument_json) -> s
//     DescribeView() -> s              the current tree, as --describe prints it
//   org.freedesktop.Application
//     Activate(a{sv})                  shows and raises the window
//     ActivateAction(s name, av, a{sv}) runs a top-level action, then shows the window
//     Open(as, a{sv})                  not supported: the program opens no files
class AutomationObject final : public QDBusVirtualObject {
 public:
  explicit AutomationObject(EventLoopHost& host);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  EventLoopHost& host_;
};

enum class Publication : std::uint8_t {
  Published,    // the object is on the bus under the name
  Taken,        // another process owns the name
  Unavailable,  // no bus, or it refused the object
};

// Registers the object at the id's path, then asks for the id as bus name,
// without queueing and without replacing an owner.
Publication publish(QDBusConnection bus, const QString& app_id, AutomationObject& object);

// Whether some process owns the id's name now.
bool is_published(QDBusConnection bus, const QString& app_id);

// Asks the owner of the id's name to show its window. Empty when it said
// yes, otherwise what went wrong.
QString activate_published(QDBusConnection bus, const QString& app_id);

}  // namespace vimo_ui::qt
