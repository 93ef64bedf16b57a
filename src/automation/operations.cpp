// The operation table and the reading of an invocation.
#include "automation/operations.h"

#include <array>

#include "vimo_ui/client_json.h"

namespace pagora::automation {

namespace {

using vimo_actions::ExecutionKind;

// The array length must equal the number of rows. Each name should appear once, since
// decode_operation keeps the last row that matches. takes_item decides whether an invocation must
// carry an item.
constexpr std::array<OperationRow, 16> rows = {{
    {"refresh", ExecutionKind::Perform, false, Operation::Refresh},
    {"discover", ExecutionKind::Perform, false, Operation::Discover},
    {"default", ExecutionKind::Perform, true, Operation::Default},
    {"pause", ExecutionKind::Perform, true, Operation::Pause},
    {"resume", ExecutionKind::Perform, true, Operation::Resume},
    {"cancel", ExecutionKind::Perform, true, Operation::Cancel},
    {"retry", ExecutionKind::Perform, true, Operation::Retry},
    {"dashboard", ExecutionKind::Navigate, false, Operation::Dashboard},
    {"queue", ExecutionKind::Navigate, false, Operation::Queue},
    {"history", ExecutionKind::Navigate, false, Operation::History},
    {"diagnostics", ExecutionKind::Navigate, false, Operation::Diagnostics},
    {"print", ExecutionKind::Navigate, false, Operation::Print},
    {"scan", ExecutionKind::Navigate, false, Operation::Scan},
    {"device", ExecutionKind::Navigate, true, Operation::Device},
    {"scan-device", ExecutionKind::Navigate, true, Operation::ScanDevice},
    {"add-address", ExecutionKind::Perform, true, Operation::AddAddress},
}};

// A failure carries only its text; operation stays at Refresh and item stays empty, and neither
// means anything for it.
Decoded failed(std::string error) { return {Decoded::Status::Failed, std::move(error), Operation::Refresh, {}}; }

}  // namespace

std::span<const OperationRow> operation_table() { return rows; }

Decoded decode_operation(ExecutionKind kind, std::string_view operation_type, std::string_view argument_json) {
  // A different operation type, or an action without an execution kind, gives a default Decoded
  // whose status is NotHandled.
  if (operation_type != kOperationType || kind == ExecutionKind::None) return {};
  auto text = vimo_ui::client_json::read_string(argument_json);
  // The argument must be a single JSON string; the reader's own error is appended to the fixed
  // prefix.
  if (!text.value) return failed(std::string(kInvalidOperation) + text.error);
  const std::string_view whole = *text.value;
  // "device", NUL, "Office" splits into name "device" and item "Office". Without a NUL the whole
  // text is the name and the item is empty. Only the first NUL splits, so any later ones stay in
  // the item.
  const auto nul = whole.find('\0');
  const std::string_view name = whole.substr(0, nul);
  const std::string_view item = nul == std::string_view::npos ? std::string_view() : whole.substr(nul + 1);
  const OperationRow* row = nullptr;
  for (const auto& r : rows) {
    if (r.name == name) row = &r;
  }
  if (!row) return failed(std::string(kUnknownOperation));
  // The row's kind must equal the invocation's, so "queue" sent as Perform fails.
  if (row->kind != kind) return failed(std::string(kWrongKind));
  // Any item sent with an operation that takes none is dropped.
  if (!row->takes_item) return {Decoded::Status::Accepted, {}, row->operation, {}};
  // An operation that needs an item but received an empty one reports the resource as gone.
  if (item.empty()) return failed(std::string(kResourceGone));
  return {Decoded::Status::Accepted, {}, row->operation, std::string(item)};
}

// Builds the text that decode_operation splits: ("device", "Office") gives "device", NUL,
// "Office".
std::string operation_text(std::string_view name, std::string_view item) {
  std::string out(name);
  out.push_back('\0');
  out.append(item);
  return out;
}

std::string operation_text(std::string_view name) { return std::string(name); }

// Each byte becomes its high nibble and then its low nibble as hex digits, so "A", byte 0x41,
// gives "41". The cast to unsigned char keeps bytes above 0x7F from shifting as negative values.
std::string hex_id(std::string_view prefix, std::string_view identity) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(prefix);
  out.reserve(prefix.size() + 2 * identity.size());
  for (const char c : identity) {
    const auto byte = static_cast<unsigned char>(c);
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
  }
  return out;
}

}  // namespace pagora::automation
