// Records the desktop's automation layer reads from a widget: resources, the
// actions on them, and the answers an invocation gets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vimo_actions {

// How an action is to be carried out. 0 is never executed by a widget. An
// invocation may carry any byte: values without a name are kept, not mapped.
enum class ExecutionKind : std::uint8_t { None = 0, Perform = 1, Navigate = 2 };

// A named input of an action, given by the client when it invokes it.
struct ActionParameter {
  std::string name;
  std::string type;  // "integer", "string", ...
  std::string description;
  friend bool operator==(const ActionParameter&, const ActionParameter&) = default;
};

struct ActionSpec {
  std::string name;
  std::string description;
  ExecutionKind kind = ExecutionKind::Perform;
  std::string operation_type;
  std::string argument_json;         // the action's JSON argument
  std::optional<std::string> label;  // a short name for a menu; the description stands in when absent
  std::vector<ActionParameter> parameters;
  friend bool operator==(const ActionSpec&, const ActionSpec&) = default;
};

struct Resource {
  std::string id;
  std::string type;
  std::string title;
  std::vector<Resource> children;
  std::vector<ActionSpec> actions;
  friend bool operator==(const Resource&, const Resource&) = default;
};

enum class InvokeStatus : std::uint8_t {
  NotHandled,  // not this widget's operation; the caller may ask another
  Handled,     // carried out
  Failed,      // this widget's operation, refused or failed; the error says why
};

struct InvokeResult {
  InvokeStatus status = InvokeStatus::NotHandled;
  std::string error;  // set when failed

  static InvokeResult not_handled() { return {}; }
  static InvokeResult handled() { return {InvokeStatus::Handled, {}}; }
  static InvokeResult failed(std::string error) { return {InvokeStatus::Failed, std::move(error)}; }
  friend bool operator==(const InvokeResult&, const InvokeResult&) = default;
};

// The second result form: a completed operation may carry an output of its
// own (JSON); a failure keeps its text.
enum class InvokeOutcome : std::uint8_t { NotHandled, Completed, Failed };

struct InvokeResultV2 {
  InvokeOutcome outcome = InvokeOutcome::NotHandled;
  std::string error;                       // set when failed
  std::optional<std::string> output_json;  // absent: no output
  friend bool operator==(const InvokeResultV2&, const InvokeResultV2&) = default;
};

inline InvokeResultV2 to_v2(InvokeResult result) {
  switch (result.status) {
    case InvokeStatus::Handled: return {InvokeOutcome::Completed, {}, std::nullopt};
    case InvokeStatus::Failed: return {InvokeOutcome::Failed, std::move(result.error), std::nullopt};
    case InvokeStatus::NotHandled: break;
  }
  return {};
}

}  // namespace vimo_actions
