// libFuzzer target for what an automation client sends: the root's operation
// reader and the toolkit's readers of control invocations. Any bytes, kind
// and type must get an answer without a crash, a sanitizer report or a
// broken promise (checked below).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/operations.h"
#include "vimo_ui/client_json.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool one_of_the_texts(std::string_view error) {
  using namespace pagora::automation;
  return error.starts_with(kInvalidOperation) || error == kUnknownOperation || error == kWrongKind ||
         error == kResourceGone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  using vimo_actions::ExecutionKind;
  static constexpr std::string_view types[] = {"pagora.operation", "vimo.ui.control.invoke", "vimo.ui.segmented.select",
                                               "", std::string_view("pagora.operation\0", 17)};
  const auto kind = static_cast<ExecutionKind>(data[0]);
  const std::string_view type = types[data[1] % 5];
  const std::string_view argument(reinterpret_cast<const char*>(data + 2), size - 2);

  using Status = pagora::automation::Decoded::Status;
  const auto decoded = pagora::automation::decode_operation(kind, type, argument);
  switch (decoded.status) {
    case Status::NotHandled: require(type != pagora::automation::kOperationType || kind == ExecutionKind::None); break;
    case Status::Failed: require(one_of_the_texts(decoded.error)); break;
    case Status::Accepted: {
      // Accepted means one JSON string whose name is in the table with this kind.
      const auto text = vimo_ui::client_json::read_string(argument);
      require(text.value.has_value());
      const std::string_view name = std::string_view(*text.value).substr(0, text.value->find('\0'));
      bool listed = false;
      for (const auto& row : pagora::automation::operation_table()) {
        if (row.name == name) {
          listed = row.kind == kind && row.operation == decoded.operation && (!row.takes_item || !decoded.item.empty());
        }
      }
      require(listed);
      break;
    }
  }

  const auto string = vimo_ui::client_json::read_string(argument);
  require(string.value.has_value() != !string.error.empty());
  const auto arguments = vimo_ui::client_json::read_arguments(argument);
  require(arguments.value.has_value() != !arguments.error.empty());
  const auto selection = vimo_ui::client_json::read_selection(argument);
  require(selection.value.has_value() != !selection.error.empty());
  if (selection.value) {
    // What the toolkit encodes reads back as itself.
    const auto again = vimo_ui::client_json::read_selection(
        vimo_ui::client_json::encode_selection(selection.value->control, selection.value->index));
    require(again.value.has_value() && again.value->index == selection.value->index);
    const auto index = vimo_ui::client_json::segment_index(selection.value->index, data[0]);
    require(!index || (selection.value->index >= 0 && *index < data[0]));
  }
  // Errors quote at most a bounded piece of the input.
  require(string.error.size() < 512 && arguments.error.size() < 512 && selection.error.size() < 512);
  return 0;
}
