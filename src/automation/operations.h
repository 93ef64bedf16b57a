// The root widget's operations: the one operation type, the table of
// operation names with their execution kinds, and the reading of an
// invocation into an operation and its item, or the answer it gets instead.
//
// Free of <expected> and of the message types on purpose: the fuzz target
// builds this file alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vimo_actions/actions.h"

namespace pagora::automation {

inline constexpr std::string_view kOperationType = "pagora.operation";

inline constexpr std::string_view kInvalidOperation = "invalid Pagora operation: ";
inline constexpr std::string_view kUnknownOperation = "unknown Pagora operation";
inline constexpr std::string_view kWrongKind = "Pagora operation has the wrong execution kind";
inline constexpr std::string_view kResourceGone = "Pagora resource is no longer available";

enum class Operation : std::uint8_t {
  Refresh,
  Discover,
  Default,
  Pause,
  Resume,
  Cancel,
  Retry,
  Dashboard,
  Queue,
  History,
  Diagnostics,
  Print,
  Scan,
  Device,
  ScanDevice,
  AddAddress,
};

struct OperationRow {
  std::string_view name;
  vimo_actions::ExecutionKind kind;
  bool takes_item;  // a queue name, job id, scanner id or printer address after U+0000
  Operation operation;
};

std::span<const OperationRow> operation_table();

// What an invocation amounts to. Accepted carries the operation and its item
// (empty for operations without one); Failed carries one of the four texts.
struct Decoded {
  enum class Status : std::uint8_t { NotHandled, Failed, Accepted };
  Status status = Status::NotHandled;
  std::string error;
  Operation operation = Operation::Refresh;
  std::string item;
};

// Steps in this order: type and kind 0 (not handled), a single JSON string,
// split at the first U+0000, the name, its kind, its item.
Decoded decode_operation(vimo_actions::ExecutionKind kind, std::string_view operation_type,
                         std::string_view argument_json);

// The operation text of an action: the name, or the name, U+0000 and the item.
std::string operation_text(std::string_view name, std::string_view item);
std::string operation_text(std::string_view name);

// `prefix` followed by the identity's UTF-8 bytes as lowercase hex, two
// digits per byte: "pagora.printer." and Office give pagora.printer.4f6666696365.
std::string hex_id(std::string_view prefix, std::string_view identity);

}  // namespace pagora::automation
