// The readers walk the text with the JSON library's event parser instead of
// building a document: it keeps one bit per open bracket, so 10,000 levels
// of nesting cost nothing, and a reader stops at the first event it cannot
// use.
#include "vimo_ui/client_json.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "unicode/boundary.h"

namespace vimo_ui::client_json {

namespace {

using json = nlohmann::json;

// Long enough for any parse message; the token it quotes can be as long as
// the input.
constexpr std::size_t max_error_bytes = 240;

// The library's message without its "[json.exception.parse_error.101] "
// prefix, cut at a character boundary.
std::string reader_message(const nlohmann::detail::exception& ex) {
  std::string_view text = ex.what();
  if (text.starts_with('[')) {
    if (const auto end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  // Cuts at a UTF-8 character boundary, so the ellipsis never follows half a character.
  if (text.size() > max_error_bytes) return std::string(unicode::truncate_to_bytes(text, max_error_bytes)) + "…";
  return std::string(text);
}

enum class Want : std::uint8_t { String, Object };

class Reader final : public nlohmann::json_sax<json> {
 public:
  explicit Reader(Want want) : want_(want) {}

  std::optional<std::string> string_value;
  std::optional<std::string> control;
  std::optional<std::int64_t> index;
  std::optional<std::string> text;
  std::string error;

  // Scalars are rejected at the top level and under the keys the readers want; anywhere else they
  // are ignored.
  bool null() override { return scalar("null"); }
  bool boolean(bool) override { return scalar("boolean"); }
  bool number_integer(number_integer_t v) override { return integer(v); }
  bool number_unsigned(number_unsigned_t v) override {
    // An unsigned value above the int64 maximum cannot be held in index: under "index" it is out
    // of range, and elsewhere it is treated like any other number.
    if (v > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return at_index() ? fail("\"index\" is out of range") : scalar("number");
    }
    return integer(static_cast<std::int64_t>(v));
  }
  bool number_float(number_float_t, const string_t&) override { return scalar("number"); }
  bool string(string_t& v) override {
    // Depth 0 is the top-level value, which only Want::String accepts as a string.
    if (depth_ == 0) {
      if (want_ != Want::String) return wrong("string");
      string_value = std::move(v);
      return true;
    }
    if (depth_ == 1 && key_ == "control") {
      control = std::move(v);
      return true;
    }
    if (at_text()) {
      text = std::move(v);
      return true;
    }
    // A string under "index" is an error; strings under any other key are skipped.
    return at_index() ? fail("\"index\" must be an integer") : true;
  }
  bool binary(binary_t&) override { return scalar("binary"); }
  bool start_object(std::size_t) override { return open("object"); }
  bool key(string_t& k) override {
    // Keys of nested objects are ignored; only top-level keys are checked for duplicates and
    // recorded.
    if (depth_ != 1) return true;
    if ((k == "control" && seen_control_) || (k == "index" && seen_index_) || (k == "text" && seen_text_))
      return fail("duplicate key \"" + k + "\"");
    seen_control_ |= k == "control";
    seen_index_ |= k == "index";
    seen_text_ |= k == "text";
    // key_ keeps the last top-level key while nested values are read, so a value inside
    // {"a":{...}} is judged against "a".
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open("array"); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // Keeps the first reason, so a reader's own failure is not replaced by the parser's message
    // that follows it.
    if (error.empty()) error = reader_message(ex);
    return false;
  }

 private:
  bool fail(std::string why) {
    error = std::move(why);
    return false;
  }
  bool wrong(std::string_view found) {
    return fail(
        std::string(want_ == Want::String ? "expected a JSON string, found " : "expected a JSON object, found ") +
        std::string(found));
  }
  bool at_index() const { return want_ == Want::Object && depth_ == 1 && key_ == "index"; }
  bool at_control() const { return want_ == Want::Object && depth_ == 1 && key_ == "control"; }
  bool at_text() const { return want_ == Want::Object && depth_ == 1 && key_ == "text"; }
  bool scalar(std::string_view kind) {
    if (depth_ == 0) return wrong(kind);
    if (at_index()) return fail("\"index\" must be an integer");
    if (at_control()) return fail("\"control\" must be a string");
    if (at_text()) return fail("\"text\" must be a string");
    return true;
  }
  bool integer(std::int64_t v) {
    if (at_index()) {
      index = v;
      return true;
    }
    return scalar("number");
  }
  bool open(std::string_view kind) {
    if (depth_ == 0 && (want_ != Want::Object || kind != "object")) return wrong(kind);
    // An array or object under a wanted key fails through scalar, e.g. {"index":[1]} gives
    // "\"index\" must be an integer".
    if (depth_ >= 1 && (at_index() || at_control() || at_text())) return scalar(kind);
    ++depth_;
    return true;
  }
  bool close() {
    // Balanced with open; the parser reports mismatched brackets itself, so depth never drops
    // below zero.
    --depth_;
    return true;
  }

  Want want_;
  std::size_t depth_ = 0;
  std::string key_;
  bool seen_control_ = false;
  bool seen_index_ = false;
  bool seen_text_ = false;
};

bool run(Reader& reader, std::string_view text) {
  // The library's lexer takes a NUL byte for the end of the input and would
  // accept whatever follows it; raw NUL is never valid JSON anyway.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    // The position is counted from 1: in "ab\0", the NUL at offset 2 is reported as byte 3.
    reader.error = "syntax error at byte " + std::to_string(nul + 1) + ": unescaped NUL byte";
    return false;
  }
  // A reader that stopped early has said why; so has the parser.
  const bool ok = json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, /*strict=*/true);
  return ok && reader.error.empty();
}

}  // namespace

StringRead read_string(std::string_view text) {
  Reader reader(Want::String);
  if (!run(reader, text)) return {std::nullopt, reader.error};
  return {std::move(reader.string_value), {}};
}

ArgumentsRead read_arguments(std::string_view text) {
  // Empty text means no arguments at all: no index and no text.
  if (text.empty()) return {Arguments{}, {}};
  Reader reader(Want::Object);
  if (!run(reader, text)) return {std::nullopt, reader.error};
  return {Arguments{reader.index, std::move(reader.text)}, {}};
}

SelectionRead read_selection(std::string_view text) {
  Reader reader(Want::Object);
  if (!run(reader, text)) return {std::nullopt, reader.error};
  if (!reader.control) return {std::nullopt, "\"control\" must be a string"};
  // A missing index selects segment 0.
  return {SegmentSelection{std::move(*reader.control), reader.index.value_or(0)}, {}};
}

std::string encode_selection(std::string_view control, std::int64_t index) {
  json j = json::object();
  j["control"] = std::string(control);
  j["index"] = index;
  // The replace handler turns invalid UTF-8 in the control id into U+FFFD instead of throwing.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

TextEntryRead read_text_entry(std::string_view text) {
  Reader reader(Want::Object);
  if (!run(reader, text)) return {std::nullopt, reader.error};
  if (!reader.control) return {std::nullopt, "\"control\" must be a string"};
  // A missing "text" becomes the empty string here.
  return {TextEntry{std::move(*reader.control), std::move(reader.text).value_or(std::string())}, {}};
}

std::string encode_text_entry(std::string_view control, std::string_view text) {
  json j = json::object();
  j["control"] = std::string(control);
  j["text"] = std::string(text);
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string quote(std::string_view text) {
  // Produces a JSON string literal, quoted and escaped, that read_string reads back to the same
  // id.
  return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::uint32_t> segment_index(std::int64_t index, std::size_t count) {
  // Valid indexes are 0 to count-1; with count 3, index 2 gives 2 and index 3 gives nothing. The
  // uint32 bound applies only when count exceeds that range.
  if (index < 0 || static_cast<std::uint64_t>(index) >= count || index > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(index);
}

}  // namespace vimo_ui::client_json
