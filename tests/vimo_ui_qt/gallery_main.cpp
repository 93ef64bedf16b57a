// The gallery program: every widget kind in one window. Two fixtures serve
// the window tests: "picker" (one button that asks the desktop for a file)
// and "busy" (the gallery with codec workers running that never finish).
#include "busy_workers.h"
#include "gallery.h"
#include "picker_root.h"
#include "vimo_ui/qt/portal.h"

int main(int argc, char** argv) {
  auto record = gallery::gallery_record();
  record.fixture_names.push_back("picker");
  record.fixture_names.push_back("busy");
  record.preview = [gallery_preview = record.preview](const vimo_ui::launch::LaunchContext& ctx) {
    if (ctx.fixture == "picker") {
      return vimo_ui::launch::PreviewRoot{std::make_unique<gallery::PickerRoot>(vimo_ui::qt::make_desktop_portal()),
                                          std::nullopt};
    }
    if (ctx.fixture == "busy") gallery::start_codec_workers(2);
    return gallery_preview(ctx);
  };
  return vimo_ui::launch::run_or_exit(std::move(record), argc, argv);
}
