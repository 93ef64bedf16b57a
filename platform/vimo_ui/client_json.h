// Reading the JSON an automation client sends: an operation's argument, an
// action's arguments, a segment selection. Every text may be hostile, so
// each reader answers a value or the reason it has none, never throws, and
// keeps memory bounded by the input whatever its nesting.
//
// Free of <expected> and of the widget types on purpose: the fuzz target
// builds this file alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vimo_ui::client_json {

// Operation types the toolkit executes for controls.
inline constexpr std::string_view control_invoke_type = "vimo.ui.control.invoke";
inline constexpr std::string_view segmented_select_type = "vimo.ui.segmented.select";
inline constexpr std::string_view text_set_type = "vimo.ui.text.set";

// A single JSON string. `error` is the reader's description of the problem
// (invalid JSON, trailing data) or "expected a JSON string, found <kind>".
struct StringRead {
  std::optional<std::string> value;
  std::string error;
};
StringRead read_string(std::string_view json);

// The arguments object a client passes with an action. Empty text means
// none. Keys other than "index" and "text" are ignored.
struct Arguments {
  std::optional<std::int64_t> index;
  std::optional<std::string> text;
};
struct ArgumentsRead {
  std::optional<Arguments> value;
  std::string error;
};
ArgumentsRead read_arguments(std::string_view json);

// A segmented control's encoded invocation: {"control": id, "index": n}; a
// missing index reads as 0.
struct SegmentSelection {
  std::string control;
  std::int64_t index = 0;
};
struct SelectionRead {
  std::optional<SegmentSelection> value;
  std::string error;
};
SelectionRead read_selection(std::string_view json);

// The encoded invocation for `control` at `index`.
std::string encode_selection(std::string_view control, std::int64_t index);

// A text field's encoded invocation: {"control": id, "text": "..."}; a
// missing text reads as empty.
struct TextEntry {
  std::string control;
  std::string text;
};
struct TextEntryRead {
  std::optional<TextEntry> value;
  std::string error;
};
TextEntryRead read_text_entry(std::string_view json);
std::string encode_text_entry(std::string_view control, std::string_view text);

// A JSON string literal holding `text` (invalid UTF-8 replaced).
std::string quote(std::string_view text);

// The segment `index` names among `count`, or nothing when it is outside.
std::optional<std::uint32_t> segment_index(std::int64_t index, std::size_t count);

}  // namespace vimo_ui::client_json
