// Filling the live collaborator bundle.
#include "app/system.h"

#include <memory>

#include "os_actions/system_service.h"
#include "scanning/recognizer.h"
#include "service/workers.h"
#include "thumbnail/thumbnail.h"
#include "vimo_ui/qt/clipboard.h"
#include "vimo_ui/qt/portal.h"

namespace pagora::app {

surface::Collaborators system_collaborators() {
  surface::Collaborators c;
  c.printing = os_actions::printing::make_system_service();
  c.workers = std::make_shared<service::ThreadStarter>();
  c.portal = vimo_ui::qt::make_desktop_portal();
  c.clipboard = vimo_ui::qt::make_clipboard();
  c.thumbnailer = std::make_shared<thumbnail::SystemThumbnailer>();
  c.recognizer = std::make_shared<scanning::EngineRecognizer>();
  return c;
}

}  // namespace pagora::app
