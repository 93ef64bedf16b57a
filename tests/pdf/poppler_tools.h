// Runs the PDF command-line tools (qpdf, pdftotext, pdftoppm) on files the
// writer made and reads the word boxes pdftotext reports.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace pdf::testing {

struct Outcome {
  int status = -1;
  std::string out;  // standard output and standard error together
};

// Runs a shell command line whose arguments are all our own file names.
inline Outcome run(const std::string& command) {
  Outcome r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) r.out.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A word as pdftotext finds it, in points from the top left corner of the page.
struct FoundWord {
  std::string text;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

inline std::string unescape_xml(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const auto end = s.find(';', i);
    const std::string_view entity = s.substr(i + 1, end - i - 1);
    out += entity == "amp" ? "&" : entity == "lt" ? "<" : entity == "gt" ? ">" : entity == "quot" ? "\"" : "'";
    i = end;
  }
  return out;
}

// The words pdftotext -bbox finds on page `page` (from 1) of `path`, in its
// reading order.
inline std::vector<FoundWord> found_words(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  const Outcome r = run("pdftotext -enc UTF-8 -bbox -f " + n + " -l " + n + " '" + path + "' -");
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<FoundWord> words;
  const auto attribute = [](std::string_view tag, std::string_view name) {
    const auto at = tag.find(std::string(name) + "=\"") + name.size() + 2;
    return std::strtod(std::string(tag.substr(at, tag.find('"', at) - at)).c_str(), nullptr);
  };
  for (std::size_t at = 0; (at = r.out.find("<word ", at)) != std::string::npos;) {
    const auto tag_end = r.out.find('>', at);
    const auto text_end = r.out.find("</word>", tag_end);
    const std::string_view tag(r.out.data() + at, tag_end - at);
    words.push_back({unescape_xml(std::string_view(r.out).substr(tag_end + 1, text_end - tag_end - 1)),
                     attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "xMax"), attribute(tag, "yMax")});
    at = text_end;
  }
  return words;
}

// What pdftotext extracts from page `page` (from 1), as plain text.
inline std::string extracted_text(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  const Outcome r = run("pdftotext -enc UTF-8 -f " + n + " -l " + n + " '" + path + "' -");
  EXPECT_EQ(r.status, 0) << r.out;
  return r.out;
}

}  // namespace pdf::testing
