// The program's save path in a process of its own: a root widget holding two
// scanned pages saves its document to argv[1] through the save picker and the
// save worker, then prints the notice it shows (title, a tab, body). Run by
// save_faults_test under a shim that makes the file system fail.
#include <cstdio>

#include "pages.h"
#include "support/fakes.h"

int main(int argc, char** argv) {
  using namespace pagora;
  using namespace pagora::testing;
  if (argc != 2) return 2;
  Rig rig;
  rig.printing->scanners_result = std::vector<printing::Scanner>{{"scanner0", "Studio scanner"}};
  auto app = surface::Pagora::live(rig.collaborators());
  vimo_ui::UpdateContext cx;
  const auto settle = [&] {
    while (app->update(cx)) {
    }
  };
  rig.workers->run(service::kRefreshWorker);
  settle();
  app->sender.send(msg::ShowScan{});
  settle();
  for (std::uint8_t tag : {1, 2}) {
    app->sender.send(capture_result(*app, traced_page(64, 48, tag)));
    settle();
  }
  app->sender.send(msg::SaveScannedDocument{});
  settle();
  if (rig.portal->answers.size() != 1) return 3;
  rig.portal->answer({vimo_ui::PickAnswer::Picked{argv[1]}});
  settle();
  if (!rig.workers->run(service::kSaveWorker)) return 4;
  settle();
  if (!app->notice) return 5;
  std::printf("%s\t%s\n", app->notice->title.c_str(), app->notice->body.c_str());
  return 0;
}
