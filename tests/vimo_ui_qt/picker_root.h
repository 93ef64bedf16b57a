// A root with one button in the middle of the window that asks the desktop
// for a file, the way a program does; the answer is printed on stdout
// ("picked PATH", "cancelled" or "failed") for the window tests to read.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vimo_ui/channel.h"
#include "vimo_ui/picker.h"
#include "vimo_ui/widgets.h"

namespace gallery {

inline constexpr const char* picker_title = "Choose a document to print";

class PickerRoot : public vimo_ui::Widget {
 public:
  explicit PickerRoot(std::shared_ptr<vimo_ui::Portal> portal);

  std::string_view type_name() const override { return "gallery::PickerRoot"; }
  std::string_view kind_name() const override { return "PickerRoot"; }
  bool update(vimo_ui::UpdateContext& ctx) override;
  bool needs_idle_sync() const override { return pending_.has_value(); }
  std::vector<const vimo_ui::Widget*> children() const override { return {screen_.get()}; }
  std::vector<vimo_ui::Widget*> children_mut() override { return {screen_.get()}; }

 private:
  void rebuild();

  std::shared_ptr<vimo_ui::Portal> portal_;
  vimo_ui::Sender<std::string> sender_;
  vimo_ui::Receiver<std::string> receiver_;
  std::optional<vimo_ui::OneshotReceiver<vimo_ui::PickAnswer>> pending_;
  vimo_ui::WidgetPtr screen_;
};

}  // namespace gallery
