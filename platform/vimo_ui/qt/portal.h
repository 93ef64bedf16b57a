// The desktop's file picker: the XDG desktop portal's FileChooser over
// D-Bus, or Qt's own file dialog where no portal answers.
#pragma once

#include <memory>

#include <QDBusConnection>

#include "vimo_ui/picker.h"

namespace vimo_ui::qt {

// Make it on the user-interface thread, after the application object; a
// request sent from another thread starts on that thread. Every request is
// answered exactly once: picked (a local path), cancelled, or failed.
//
// No thread is started: a request is a D-Bus call and a signal (or a
// window-modal dialog) handled by the event loop, so the request's thread
// name only names the request object, for diagnostics. The portal is asked
// on a session bus connection of its own, so that its answers never depend
// on the connection the program's automation object answers on.
std::shared_ptr<Portal> make_desktop_portal();
// The same on the given bus; one that is not connected means no portal.
std::shared_ptr<Portal> make_desktop_portal(QDBusConnection bus);

}  // namespace vimo_ui::qt
