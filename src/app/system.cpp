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

// Every call builds a new set of collaborators. The designated initialisers must follow the
// declaration order of the members of surface::Collaborators, as C++ requires.
surface::Collaborators system_collaborators() {
  return {
      .printing = os_actions::printing::make_system_service(),
      .workers = std::make_shared<service::ThreadStarter>(),
      .portal = vimo_ui::qt::make_desktop_portal(),
      .clipboard = vimo_ui::qt::make_clipboard(),
      .thumbnailer = std::make_shared<thumbnail::SystemThumbnailer>(),
      .recognizer = std::make_shared<scanning::EngineRecognizer>(),
  };
}

}  // namespace pagora::app
