// A small reader for the files the writer makes, independent of the writer's
// own code: it follows startxref and the cross-reference table the way a PDF
// reader does, so a wrong offset shows up as a wrong object.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/font_metrics.h"

namespace pdf::testing {

inline std::string as_string(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

inline std::uint64_t parse_number(std::string_view s) {
  std::uint64_t v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_EQ(res.ec, std::errc{}) << "not a number: " << s;
  return v;
}

struct Layout {
  std::uint64_t startxref = 0;
  std::uint64_t size = 0;              // /Size of the trailer
  std::uint64_t root = 0;              // /Root of the trailer
  std::vector<std::uint64_t> offsets;  // offsets[n - 1] is object n's
};

// Reads the trailer and cross-reference table; records test failures for
// anything malformed.
inline Layout read_layout(const std::string& file) {
  Layout l;
  const auto sx = file.rfind("startxref\n");
  if (sx == std::string::npos) {
    ADD_FAILURE() << "no startxref";
    return l;
  }
  const auto sx_end = file.find('\n', sx + 10);
  l.startxref = parse_number(std::string_view(file).substr(sx + 10, sx_end - sx - 10));
  EXPECT_EQ(file.substr(sx_end), "\n%%EOF\n");
  if (l.startxref >= file.size() || file.compare(l.startxref, 5, "xref\n") != 0) {
    ADD_FAILURE() << "startxref " << l.startxref << " does not point at xref";
    return l;
  }
  std::size_t pos = l.startxref + 5;
  EXPECT_EQ(file.compare(pos, 2, "0 "), 0);
  const auto count_end = file.find('\n', pos);
  const std::uint64_t count = parse_number(std::string_view(file).substr(pos + 2, count_end - pos - 2));
  pos = count_end + 1;
  EXPECT_EQ(file.substr(pos, 20), "0000000000 65535 f \n");
  pos += 20;
  for (std::uint64_t n = 1; n < count; ++n, pos += 20) {
    const std::string line = file.substr(pos, 20);
    EXPECT_EQ(line.substr(10), " 00000 n \n") << "xref line of object " << n;
    l.offsets.push_back(parse_number(std::string_view(line).substr(0, 10)));
  }
  const std::string trailer = file.substr(pos, sx - pos);
  EXPECT_TRUE(trailer.starts_with("trailer\n<< /Size ")) << trailer;
  const auto size_at = trailer.find("/Size ") + 6;
  l.size = parse_number(std::string_view(trailer).substr(size_at, trailer.find(' ', size_at) - size_at));
  const auto root_at = trailer.find("/Root ") + 6;
  l.root = parse_number(std::string_view(trailer).substr(root_at, trailer.find(' ', root_at) - root_at));
  EXPECT_EQ(trailer.substr(trailer.find(" 0 R")), " 0 R >>\n");
  return l;
}

// The bytes between "n 0 obj\n" and "\nendobj\n", located through the
// cross-reference table.
inline std::string object(const std::string& file, const Layout& layout, std::uint64_t n) {
  if (n == 0 || n > layout.offsets.size()) {
    ADD_FAILURE() << "no object " << n;
    return {};
  }
  const std::uint64_t at = layout.offsets[n - 1];
  const std::string start = std::to_string(n) + " 0 obj\n";
  if (file.compare(at, start.size(), start) != 0) {
    ADD_FAILURE() << "offset " << at << " of object " << n << " does not point at \"" << n << " 0 obj\"";
    return {};
  }
  const auto end = file.find("\nendobj\n", at);
  return file.substr(at + start.size(), end - at - start.size());
}

struct Stream {
  std::string dict;  // from "<<" to ">>"
  std::string data;  // exactly /Length bytes
};

inline Stream stream(const std::string& obj) {
  Stream s;
  const auto dict_end = obj.find(" >>\nstream\n");
  if (dict_end == std::string::npos || !obj.starts_with("<< /Length ")) {
    ADD_FAILURE() << "not a stream object: " << obj.substr(0, 80);
    return s;
  }
  s.dict = obj.substr(0, dict_end + 3);
  const auto len_end = obj.find_first_of(" >", 11);
  const std::uint64_t length = parse_number(std::string_view(obj).substr(11, len_end - 11));
  const auto data_at = dict_end + 11;
  s.data = obj.substr(data_at, length);
  EXPECT_EQ(obj.substr(data_at + length), "\nendstream") << "stream length does not match its data";
  return s;
}

// One string shown by Tj, where a reader draws it: the box from the start of
// its baseline, as wide as its advance and as high as the font's ascender
// and descender.
struct TextRun {
  std::string text;     // bytes as shown, escapes undone
  int mode = -1;        // rendering mode
  double size = 0;      // points
  double scale = 100;   // horizontal scaling, percent
  double x = 0, y = 0;  // start of the baseline

  double width() const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return helvetica_width(std::span(bytes, text.size())) * size / 1000 * scale / 100;
  }
  double left() const { return x; }
  double right() const { return x + width(); }
  double bottom() const { return y - kHelveticaDescent * size; }
  double top() const { return y + kHelveticaAscent * size; }
};

// The runs of a content stream's text objects, for the operators the writer
// uses (Tr Tf Tm Tz Tj); records a failure for any other.
inline std::vector<TextRun> text_runs(const std::string& content) {
  std::vector<TextRun> runs;
  TextRun state;
  std::vector<double> numbers;
  bool in_text = false;
  std::string pending;  // the last string operand
  for (std::size_t i = 0; i < content.size();) {
    const char c = content[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '(') {
      pending.clear();
      for (++i; i < content.size() && content[i] != ')'; ++i) {
        if (content[i] != '\\') {
          pending += content[i];
          continue;
        }
        const char e = content[++i];
        pending += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
      }
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < content.size() && !std::isspace(static_cast<unsigned char>(content[end])) && content[end] != '(')
      ++end;
    const std::string token = content.substr(i, end - i);
    i = end;
    char* parsed_end = nullptr;
    const double number = std::strtod(token.c_str(), &parsed_end);
    if (!token.empty() && parsed_end == token.c_str() + token.size()) {
      numbers.push_back(number);
      continue;
    }
    if (token == "BT") {
      in_text = true;
    } else if (token == "ET") {
      in_text = false;
    } else if (!in_text || token.starts_with('/')) {
      // the image's operators, the font's name
    } else if (token == "Tr" && numbers.size() == 1) {
      state.mode = static_cast<int>(numbers[0]);
    } else if (token == "Tf" && numbers.size() == 1) {
      state.size = numbers[0];
    } else if (token == "Tm" && numbers.size() == 6) {
      EXPECT_EQ(numbers[0], 1);
      EXPECT_EQ(numbers[1], 0);
      EXPECT_EQ(numbers[2], 0);
      EXPECT_EQ(numbers[3], 1);
      state.x = numbers[4];
      state.y = numbers[5];
    } else if (token == "Tz" && numbers.size() == 1) {
      state.scale = numbers[0];
    } else if (token == "Tj" && numbers.empty()) {
      state.text = pending;
      runs.push_back(state);
      state.x = state.right();
    } else {
      ADD_FAILURE() << "unexpected " << token << " after " << numbers.size() << " numbers";
    }
    numbers.clear();
  }
  return runs;
}

}  // namespace pdf::testing
