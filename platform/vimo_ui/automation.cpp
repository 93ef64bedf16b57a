// Collecting resources from a tree and routing invocations into it.
#include "vimo_ui/automation.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "vimo_ui/client_json.h"

namespace vimo_ui::automation {

namespace {

using vimo_actions::ActionSpec;
using vimo_actions::ExecutionKind;
using vimo_actions::InvokeResult;
using vimo_actions::InvokeStatus;
using vimo_actions::Resource;
using json = nlohmann::ordered_json;

// Visits a widget before its children, depth first, and skips null child pointers; this order is
// the "tree order" that control_resources and resources report.
void walk(const Widget& w, const std::function<void(const Widget&)>& visit) {
  visit(w);
  for (const Widget* child : w.children())
    if (child) walk(*child, visit);
}

// The first control (tree order) that offers `id` as a control of `type`.
struct FoundControl {
  Widget* widget = nullptr;
  // The matched action, kept so that invoke_control can compare its execution kind with the kind
  // of the invocation.
  ControlAction action;
};

// Checks the widget's own controls before any child's, so when ids repeat, the control nearest the
// root and earliest in tree order wins. Id and type must both match, so a button and a text field
// that share an id are still found apart.
std::optional<FoundControl> find_control(Widget& w, std::string_view id, ControlType type) {
  for (auto& action : w.control_actions()) {
    if (action.control_id == id && action.type == type) return FoundControl{&w, std::move(action)};
  }
  for (Widget* child : w.children_mut()) {
    if (!child) continue;
    if (auto found = find_control(*child, id, type)) return found;
  }
  return std::nullopt;
}

Resource button_resource(const ControlAction& c) {
  // The argument is the bare id as a JSON string literal, which invoke_control reads back with
  // read_string. The kind is copied from the control, so the kind check in invoke_control passes
  // when the call comes through this resource.
  ActionSpec invoke{.name = "invoke",
                    .description = c.label,
                    .kind = c.kind,
                    .operation_type = std::string(client_json::control_invoke_type),
                    .argument_json = client_json::quote(c.control_id),
                    .label = std::nullopt,
                    .parameters = {}};
  return Resource{"vimo.control:" + c.control_id, "vimo.control", c.label, {}, {std::move(invoke)}};
}

Resource segmented_resource(const ControlAction& c) {
  // The kind is always Navigate, whatever the control declares, and the title is the control id
  // rather than its label.
  ActionSpec select{
      .name = "select",
      .description = "Choose a segment",
      .kind = ExecutionKind::Navigate,
      .operation_type = std::string(client_json::segmented_select_type),
      // The client adds the index; the argument names the control.
      .argument_json = json{{"control", c.control_id}}.dump(-1, ' ', false, json::error_handler_t::replace),
      .label = "Select",
      .parameters = {{"index", "integer", "Zero-based segment index"}}};
  return Resource{"vimo.control:" + c.control_id, "vimo.control.segmented", c.control_id, {}, {std::move(select)}};
}

Resource text_resource(const ControlAction& c) {
  // The label fills both the description and the title; the kind comes from the control, as for a
  // button.
  ActionSpec set{.name = "set-text",
                 .description = "Type into " + c.label,
                 .kind = c.kind,
                 .operation_type = std::string(client_json::text_set_type),
                 // The client adds the text; the argument names the control.
                 .argument_json = json{{"control", c.control_id}}.dump(-1, ' ', false, json::error_handler_t::replace),
                 .label = "Set text",
                 .parameters = {{"text", "string", "The field's new text"}}};
  return Resource{"vimo.control:" + c.control_id, "vimo.control.text", c.label, {}, {std::move(set)}};
}

Resource control_resource(const ControlAction& c) {
  // Any value outside the three enumerators falls past the switch and gets a button resource.
  switch (c.type) {
    case ControlType::Button: return button_resource(c);
    case ControlType::Segmented: return segmented_resource(c);
    case ControlType::Text: return text_resource(c);
  }
  return button_resource(c);
}

InvokeResult invoke_control(Widget& root, ExecutionKind kind, std::string_view type, std::string_view argument_json) {
  // A kind of None is never executed, so it is reported as not handled rather than failed.
  if (kind == ExecutionKind::None) return InvokeResult::not_handled();
  std::string id;
  ControlType control_type = ControlType::Button;
  // The operation type picks both the reader and the control type. Any type other than invoke and
  // text-set is read as a segment selection, so only the three control types should reach this
  // point; invoke_operation passes no others.
  if (type == client_json::control_invoke_type) {
    auto read = client_json::read_string(argument_json);
    if (!read.value) return InvokeResult::failed("invalid control invocation: " + read.error);
    id = std::move(*read.value);
  } else if (type == client_json::text_set_type) {
    auto read = client_json::read_text_entry(argument_json);
    if (!read.value) return InvokeResult::failed("invalid text entry: " + read.error);
    id = std::move(read.value->control);
    control_type = ControlType::Text;
  } else {
    auto read = client_json::read_selection(argument_json);
    if (!read.value) return InvokeResult::failed("invalid segment selection: " + read.error);
    id = std::move(read.value->control);
    control_type = ControlType::Segmented;
  }
  const auto found = find_control(root, id, control_type);
  if (!found) return InvokeResult::failed("no control with this id on the current screen");
  // The control must declare the same execution kind the caller asked for; otherwise nothing runs.
  if (found->action.kind != kind) return InvokeResult::failed("the control's action has another execution kind");
  // The whole argument text goes to the widget unchanged, so a segment index or text typed in by
  // the client reaches it too.
  return found->widget->perform_control_action(id, argument_json);
}

// resource_seen lets invoke_action tell "unknown resource" apart from "unknown action".
struct FoundAction {
  const ActionSpec* action = nullptr;
  bool resource_seen = false;
};

// Depth-first and pre-order over resources and their children. A resource whose id matches but
// lacks the action does not end the search, so a later resource with the same id can still supply
// it. The pointer points into `list` and is valid only while that list lives.
void find_action(const std::vector<Resource>& list, std::string_view id, std::string_view name, FoundAction& out) {
  for (const Resource& r : list) {
    // Stops the sibling loop once a recursive call has found the action.
    if (out.action) return;
    if (r.id == id) {
      out.resource_seen = true;
      for (const ActionSpec& a : r.actions) {
        if (a.name == name) {
          out.action = &a;
          return;
        }
      }
    }
    find_action(r.children, id, name, out);
  }
}

// The label key is left out when the label is absent. The kind is written as its raw number, so
// byte values without a name survive.
json action_json(const ActionSpec& a) {
  json j;
  j["name"] = a.name;
  j["description"] = a.description;
  if (a.label) j["label"] = *a.label;
  j["execution_kind"] = static_cast<unsigned>(a.kind);
  j["operation_type"] = a.operation_type;
  json argument = json::parse(a.argument_json, nullptr, false);
  // An argument that does not parse as JSON is sent as a JSON string of its raw text, e.g. abc
  // becomes "abc".
  j["argument"] = argument.is_discarded() ? json(a.argument_json) : std::move(argument);
  json parameters = json::array();
  for (const auto& p : a.parameters)
    parameters.push_back({{"name", p.name}, {"type", p.type}, {"description", p.description}});
  j["parameters"] = std::move(parameters);
  return j;
}

json resource_json(const Resource& r) {
  json j;
  j["id"] = r.id;
  j["type"] = r.type;
  j["title"] = r.title;
  json children = json::array();
  for (const auto& c : r.children) children.push_back(resource_json(c));
  j["children"] = std::move(children);
  json actions = json::array();
  for (const auto& a : r.actions) actions.push_back(action_json(a));
  j["actions"] = std::move(actions);
  return j;
}

// The text under `key`, or empty when it is missing or not text.
std::string text_of(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Accepts any JSON shape: entries that are not objects are skipped and missing or non-text fields
// read as empty. A resource's own lines come before its children's. For example,
// {"id":"a","actions":[{"name":"x","description":"d"}]} gives "a\tx\td\n".
void append_lines(const json& list, std::string& out) {
  if (!list.is_array()) return;
  for (const auto& r : list) {
    if (!r.is_object()) continue;
    const std::string id = text_of(r, "id");
    if (const auto a = r.find("actions"); a != r.end() && a->is_array()) {
      for (const auto& action : *a) {
        if (!action.is_object()) continue;
        out += id + "\t" + text_of(action, "name") + "\t" + text_of(action, "description") + "\n";
      }
    }
    if (const auto c = r.find("children"); c != r.end()) append_lines(*c, out);
  }
}

}  // namespace

std::vector<Resource> control_resources(const Widget& root) {
  std::vector<Resource> out;
  // A control with a control id yields a resource of its own, so controls that share an id give
  // one resource each.
  walk(root, [&](const Widget& w) {
    for (const auto& c : w.control_actions()) out.push_back(control_resource(c));
  });
  return out;
}

std::vector<Resource> resources(const Widget& root) {
  std::vector<Resource> out;
  walk(root, [&](const Widget& w) {
    for (auto& r : w.resources()) out.push_back(std::move(r));
  });
  // Walks the tree a second time, so every widget-declared resource comes before any control
  // resource.
  for (auto& r : control_resources(root)) out.push_back(std::move(r));
  return out;
}

InvokeResult invoke_operation(Widget& root, ExecutionKind kind, std::string_view type, std::string_view argument_json) {
  // The handler table comes from the root. Entries with another type or without a widget are
  // skipped. The first answer other than not handled is returned, even a failure, so later
  // handlers are never asked.
  for (const auto& handler : root.resource_operation_handlers()) {
    if (handler.operation_type != type || !handler.widget) continue;
    // A widget that does not handle it changed nothing, so the table still holds.
    auto result = handler.widget->invoke_resource_operation(kind, type, argument_json);
    if (result.status != InvokeStatus::NotHandled) return result;
  }
  // Handler tables are asked first, so a widget can take over one of the control operation types
  // before the built-in control routing.
  if (type == client_json::control_invoke_type || type == client_json::segmented_select_type ||
      type == client_json::text_set_type) {
    return invoke_control(root, kind, type, argument_json);
  }
  return InvokeResult::not_handled();
}

InvokeResult invoke_action(Widget& root, std::string_view resource_id, std::string_view action_name,
                           std::string_view arguments_json) {
  // The full resource list is rebuilt on every call, so the lookup always sees the tree as it is
  // now.
  const auto list = resources(root);
  FoundAction found;
  find_action(list, resource_id, action_name, found);
  if (!found.action) return InvokeResult::failed(found.resource_seen ? "unknown action" : "unknown resource");
  // Arguments are checked even for actions that take none, so malformed argument text fails every
  // action.
  const auto arguments = client_json::read_arguments(arguments_json);
  if (!arguments.value) return InvokeResult::failed("invalid arguments: " + arguments.error);
  const ActionSpec& action = *found.action;
  if (action.operation_type == client_json::segmented_select_type) {
    const auto own = client_json::read_selection(action.argument_json);
    if (!own.value) return InvokeResult::failed("invalid segment selection: " + own.error);
    // Keeps the control named by the action's own argument and adds the client's index. For
    // example, {"control":"tabs"} with {"index":2} gives {"control":"tabs","index":2}. A missing
    // index selects segment 0.
    const std::string encoded = client_json::encode_selection(own.value->control, arguments.value->index.value_or(0));
    return invoke_operation(root, action.kind, action.operation_type, encoded);
  }
  if (action.operation_type == client_json::text_set_type) {
    const auto own = client_json::read_text_entry(action.argument_json);
    if (!own.value) return InvokeResult::failed("invalid text entry: " + own.error);
    // Unlike the index, text has no default: an absent "text" fails instead of clearing the field.
    if (!arguments.value->text) return InvokeResult::failed("invalid arguments: \"text\" is missing");
    const std::string encoded = client_json::encode_text_entry(own.value->control, *arguments.value->text);
    return invoke_operation(root, action.kind, action.operation_type, encoded);
  }
  return invoke_operation(root, action.kind, action.operation_type, action.argument_json);
}

InvokeResult activate_action(Widget& root, std::string_view action_name) {
  // Only the root's own top-level resources are searched, not those of children or nested
  // resources. The first action with the name wins, matching the order application_actions
  // reports.
  for (const Resource& r : root.resources()) {
    for (const ActionSpec& a : r.actions) {
      if (a.name == action_name) return invoke_operation(root, a.kind, a.operation_type, a.argument_json);
    }
  }
  return InvokeResult::failed("unknown action");
}

std::vector<std::string> application_actions(const Widget& root) {
  std::vector<std::string> out;
  for (const Resource& r : root.resources()) {
    for (const ActionSpec& a : r.actions) {
      // Keeps the first occurrence of each name, in the order the actions are met; this is a
      // linear search per action.
      if (std::find(out.begin(), out.end(), a.name) == out.end()) out.push_back(a.name);
    }
  }
  return out;
}

std::string resources_json(const std::vector<Resource>& list) {
  json out = json::array();
  for (const auto& r : list) out.push_back(resource_json(r));
  // Names come from the print service and may hold invalid UTF-8.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string result_json(const InvokeResult& result) {
  json j;
  switch (result.status) {
    case InvokeStatus::Handled: j["result"] = "handled"; break;
    case InvokeStatus::NotHandled: j["result"] = "not-handled"; break;
    case InvokeStatus::Failed:
      j["result"] = "failed";
      j["error"] = result.error;
      break;
  }
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<InvokeStatus> result_status(std::string_view result_json) {
  // Parsing without exceptions yields a discarded value on bad input, which is not an object. A
  // "result" that is missing or not text reads as empty and so gives nothing.
  const json j = json::parse(result_json, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const std::string result = text_of(j, "result");
  if (result == "handled") return InvokeStatus::Handled;
  if (result == "not-handled") return InvokeStatus::NotHandled;
  if (result == "failed") return InvokeStatus::Failed;
  return std::nullopt;
}

std::string action_lines(std::string_view resources_json) {
  const json list = json::parse(resources_json, nullptr, false);
  std::string out;
  // Unparsable text gives an empty string; parsed JSON that is not an array also gives nothing,
  // because append_lines returns at once.
  if (!list.is_discarded()) append_lines(list, out);
  return out;
}

}  // namespace vimo_ui::automation
