// One object table, offsets taken from the output as each object starts.
#include "pdf_fixture.h"

#include <cstdio>
#include <random>
#include <string>

namespace posix_file_test {
namespace {

// Appends the characters of `text` as raw bytes, with no terminator.
void append(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Each rectangle is one line: a fill colour `rg` of three parts in [0, 1], then `re f` with x up
// to 560, y up to 800 and sides of 5 to 35. Draws come from the caller's generator in order, so
// one seed always gives the same bytes.
std::string page_content(int rectangles, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::string content;
  char line[128];
  for (int i = 0; i < rectangles; ++i) {
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f rg %.1f %.1f %.1f %.1f re f\n", unit(random), unit(random),
                  unit(random), unit(random) * 560, unit(random) * 800, 5 + unit(random) * 30, 5 + unit(random) * 30);
    content += line;
  }
  return content;
}

}  // namespace

std::vector<std::uint8_t> make_pdf(int pages, int rectangles, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> out;
  std::vector<std::size_t> offsets;  // of object n at [n - 1]
  // Records the offset before appending, so after the push the object's number is offsets.size().
  // Numbers follow call order: catalog 1, page tree 2, page i at 3 + 2i with its content at 4 +
  // 2i. For two pages that is 3, 4, 5, 6, matching the Kids and Contents references.
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    append(out, std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n");
  };

  append(out, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  object("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) {
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + std::to_string(4 + 2 * i) +
           " 0 R /Resources << >> >>");
    const std::string content = page_content(rectangles, random);
    // /Length counts only the content; the newline before endstream lies outside it.
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }

  const std::size_t xref = out.size();
  // The count is objects + 1 for the free entry 0. Each entry is exactly 20 bytes: ten digits,
  // space, five digits, space, flag, space, newline.
  append(out, "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
  char entry[32];
  for (const std::size_t offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    append(out, entry);
  }
  // startxref points at the "xref" keyword, whose offset was taken before it was appended.
  append(out, "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
                  std::to_string(xref) + "\n%%EOF\n");
  return out;
}

}  // namespace posix_file_test
