// What the toolkit offers automation clients for a widget tree: the
// resources of its widgets and of its controls, and the routing of an
// invocation to the widget or control that executes it. The bus that
// carries these to clients lives with the Qt launcher; everything here is
// plain data and JSON, so it is tested without a bus.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vimo_actions/actions.h"
#include "vimo_ui/widget.h"

namespace vimo_ui::automation {

// One resource per button with a control id ("vimo.control:ID", type
// "vimo.control", action "invoke") and per segmented control (type
// "vimo.control.segmented", action "select" with an "index"), in tree order.
// Controls sharing an id give one resource each.
std::vector<vimo_actions::Resource> control_resources(const Widget& root);

// Every resource on offer: the resources each widget declares (tree order),
// then the control resources.
std::vector<vimo_actions::Resource> resources(const Widget& root);

// Routes a raw invocation: first to the widgets whose handler table names
// the operation type (the first answer other than not handled wins), then,
// for the two control operation types, to the first control with the id.
vimo_actions::InvokeResult invoke_operation(Widget& root, vimo_actions::ExecutionKind kind,
                                            std::string_view operation_type, std::string_view argument_json);

// Finds the action by resource id and name and runs it with its own kind,
// type and argument; a segmented "select" takes "index" from `arguments_json`
// (an object, or empty for none).
vimo_actions::InvokeResult invoke_action(Widget& root, std::string_view resource_id, std::string_view action_name,
                                         std::string_view arguments_json);

// Runs the action of this name among the root's own top-level resources:
// what the desktop's launcher offers as application actions.
vimo_actions::InvokeResult activate_action(Widget& root, std::string_view action_name);
// The names activate_action accepts, in order.
std::vector<std::string> application_actions(const Widget& root);

// [{"id","type","title","children","actions":[{"name","description",
// "execution_kind","operation_type","argument","parameters"}]}]; argument
// is the action's JSON argument as a JSON value.
std::string resources_json(const std::vector<vimo_actions::Resource>& list);
// {"result":"handled"}, {"result":"not-handled"} or {"result":"failed","error":TEXT}.
std::string result_json(const vimo_actions::InvokeResult& result);

// The status a result_json text reports; nothing when it is not one.
std::optional<vimo_actions::InvokeStatus> result_status(std::string_view result_json);

// One line per action of a resources_json text: id, action name and
// description, separated by tabs. Empty when the text is not such a list.
std::string action_lines(std::string_view resources_json);

}  // namespace vimo_ui::automation
