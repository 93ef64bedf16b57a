// The widget interface's defaults that need more than one line.
#include "vimo_ui/widget.h"

namespace vimo_ui {

// The widget's own types come first, each paired with this widget, then each non-null child's
// table, found recursively. For example, own types "a" and "b" and a child with "c" give (a,
// this), (b, this), (c, child).
std::vector<OperationHandler> Widget::resource_operation_handlers() {
  std::vector<OperationHandler> out;
  for (auto& type : resource_operation_types()) out.push_back({std::move(type), this});
  for (Widget* child : children_mut()) {
    if (!child) continue;
    for (auto& entry : child->resource_operation_handlers()) out.push_back(std::move(entry));
  }
  return out;
}

std::string_view Widget::short_type_name() const {
  const std::string_view full = type_name();
  // Cuts at the last "::", so "pagora::surface::Pagora" gives "Pagora"; a name with no "::" is
  // returned whole.
  const auto colons = full.rfind("::");
  return colons == std::string_view::npos ? full : full.substr(colons + 2);
}

}  // namespace vimo_ui
