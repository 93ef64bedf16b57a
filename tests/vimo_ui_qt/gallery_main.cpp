// The gallery program: every widget kind in one window. The fixture
// "picker" serves the window tests: one button that asks the desktop for a file.
#include "gallery.h"
#include "picker_root.h"
#include "vimo_ui/qt/portal.h"

int main(int argc, char** argv) {
  auto record = gallery::gallery_record();
  record.fixture_names.push_back("picker");
  record.preview = [gallery_preview = record.preview](const vimo_ui::launch::LaunchContext& ctx) {
    if (ctx.fixture == "picker") {
      return vimo_ui::launch::PreviewRoot{std::make_unique<gallery::PickerRoot>(vimo_ui::qt::make_desktop_portal()),
                                          std::nullopt};
    }
    return gallery_preview(ctx);
  };
  return vimo_ui::launch::run_or_exit(std::move(record), argc, argv);
}
