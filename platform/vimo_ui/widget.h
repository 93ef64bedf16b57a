// The widget interface: what the toolkit asks of every node of a screen tree
// and of the program's own widgets (the root, the dashboard card).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vimo_actions/actions.h"

namespace vimo_ui {

// The arguments the loop passes to update and sync. Empty for now: the
// loop's calls carry no data the program reads.
struct UpdateContext {};

// The built-in kinds the renderer knows how to draw. Program widgets answer
// Custom and are drawn through their children.
enum class Kind : std::uint8_t {
  Custom,
  Column,
  Row,
  Container,
  Spacer,
  Scrollable,
  Card,
  CardGrid,
  Banner,
  Button,
  Text,
  ProgressBar,
  PagePreview,
  IconWidget,
  Image,
  Divider,
  Dropdown,
  NumberInput,
  Toggle,
  ToggleGroup,
  ImageCropEditor,
  TextInput,
};
inline constexpr std::size_t kind_count = static_cast<std::size_t>(Kind::TextInput) + 1;

std::string_view kind_label(Kind kind);
// "vimo_ui::Column" and so on.
std::string_view builtin_type_name(Kind kind);

enum class ControlType : std::uint8_t { Button, Segmented, Text };

// A control-action binding: a control that automation may press or select.
struct ControlAction {
  std::string control_id;  // e.g. "pagora.job.cancel" or "pagora.scan.color.select"
  std::string label;
  vimo_actions::ExecutionKind kind = vimo_actions::ExecutionKind::Perform;
  ControlType type = ControlType::Button;
};

class Widget;

// One entry of a handler table: the widget that executes an operation type.
struct OperationHandler {
  std::string operation_type;
  Widget* widget = nullptr;
};

class Widget {
 public:
  Widget() = default;
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;
  virtual ~Widget() = default;

  virtual Kind kind() const { return Kind::Custom; }
  // Full type name, e.g. "vimo_ui::Column" or "pagora::surface::Pagora".
  virtual std::string_view type_name() const = 0;
  // Short kind name shown in descriptions, e.g. "Column" or "DashboardCard".
  virtual std::string_view kind_name() const { return kind_label(kind()); }

  // Handles pending work; true when something changed and update should be
  // called again.
  virtual bool update(UpdateContext&) { return false; }
  virtual void sync(UpdateContext&) {}
  virtual bool needs_idle_sync() const { return false; }

  // Closing the window. The root is asked before the window closes; answering
  // no keeps it open (the root may then ask the user). A root that has made
  // up its mind to close answers true once from take_close_request, and the
  // toolkit then closes the window, asking may_close again.
  virtual bool may_close() { return true; }
  virtual bool take_close_request() { return false; }

  virtual std::vector<const Widget*> children() const { return {}; }
  virtual std::vector<Widget*> children_mut() { return {}; }

  // Automation. The defaults offer nothing and handle nothing.
  virtual std::vector<vimo_actions::Resource> resources() const { return {}; }
  // The operation types this widget executes itself.
  virtual std::vector<std::string> resource_operation_types() const { return {}; }
  // This widget's own types routed to itself, then its children's tables, in
  // tree order. The pointers are valid only until the tree next changes.
  virtual std::vector<OperationHandler> resource_operation_handlers();
  virtual vimo_actions::InvokeResult invoke_resource_operation(vimo_actions::ExecutionKind /*kind*/,
                                                               std::string_view /*operation_type*/,
                                                               std::string_view /*argument_json*/) {
    return {};
  }
  virtual vimo_actions::InvokeResultV2 invoke_resource_operation_v2(vimo_actions::ExecutionKind kind,
                                                                    std::string_view operation_type,
                                                                    std::string_view argument_json) {
    return vimo_actions::to_v2(invoke_resource_operation(kind, operation_type, argument_json));
  }
  // The type name without its namespaces: "Pagora" for "pagora::surface::Pagora".
  virtual std::string_view short_type_name() const;

  virtual std::vector<ControlAction> control_actions() const { return {}; }
  virtual vimo_actions::InvokeResult perform_control_action(std::string_view /*control_id*/,
                                                            std::string_view /*argument_json*/) {
    return {};
  }
  // Semantic actions such as "vimo.key-action:Enter", delivered to one control.
  virtual vimo_actions::InvokeResult perform_semantic_action(std::string_view /*action*/) { return {}; }
};

using WidgetPtr = std::unique_ptr<Widget>;

}  // namespace vimo_ui
