// Everything outside the root widget that it talks to, as one bundle: the
// live program passes the system's, tests pass fakes.
#pragma once

#include <memory>

#include "os_actions/printing.h"
#include "scanning/recognizer.h"
#include "service/workers.h"
#include "thumbnail/thumbnail.h"
#include "vimo_ui/clipboard.h"
#include "vimo_ui/picker.h"

namespace pagora::surface {

struct Collaborators {
  std::shared_ptr<os_actions::printing::PrintingService> printing;
  std::shared_ptr<service::WorkerStarter> workers;
  std::shared_ptr<vimo_ui::Portal> portal;
  std::shared_ptr<vimo_ui::Clipboard> clipboard;
  std::shared_ptr<thumbnail::Thumbnailer> thumbnailer;
  std::shared_ptr<scanning::Recognizer> recognizer;
};

}  // namespace pagora::surface
