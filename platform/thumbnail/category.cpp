// A document's kind from its content: the PDF header, the signature of a
// format the image codec reads, or bytes that read as text. The name is
// never asked, so a PNG saved as ".pdf" is an image and a program called
// "notes.txt" is not text.
#include "thumbnail/category.h"

#include <algorithm>
#include <string_view>

#include "image_codec/decode_options.h"

namespace thumbnail {

namespace {

// Readers accept a PDF header anywhere in the first kilobyte: some writers
// put a few bytes of their own before it.
bool is_pdf(std::span<const std::uint8_t> head) {
  constexpr std::string_view marker = "%PDF-";
  const auto window = head.first(std::min<std::size_t>(head.size(), 1024));
  return std::search(window.begin(), window.end(), marker.begin(), marker.end(),
                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }) != window.end();
}

// Text in any 8-bit encoding: no NUL, and hardly any control characters
// besides the ones text uses (tab, line breaks, form feed, escape for
// terminal colours, backspace for overstrike). UTF-16 has NULs and so is
// not text here.
bool is_text(std::span<const std::uint8_t> head) {
  std::size_t odd = 0;
  for (const auto b : head) {
    if (b == 0) return false;
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f' && b != '\v' && b != 0x1b && b != '\b') ++odd;
    if (b == 0x7f) ++odd;
  }
  return odd * 100 <= head.size();
}

}  // namespace

std::string_view category_name(Category category) {
  switch (category) {
    case Category::Pdf: return "pdf";
    case Category::Image: return "image";
    case Category::Text: return "text";
    case Category::Other: return "other";
  }
  return "other";
}

Category category_for_bytes(std::span<const std::uint8_t> head) {
  if (head.empty()) return Category::Other;
  if (is_pdf(head)) return Category::Pdf;
  if (image_codec::detect_format(head) != image_codec::Format::Unknown) return Category::Image;
  if (is_text(head)) return Category::Text;
  return Category::Other;
}

}  // namespace thumbnail
