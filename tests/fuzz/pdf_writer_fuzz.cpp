// libFuzzer target for the searchable PDF writer's inputs: page sizes that
// may not match their pixels, any text (invalid UTF-8, control characters),
// and word boxes of any doubles (NaN, infinities, negative, outside the
// page). Every input must give a whole PDF file whose cross-reference table
// points at its objects.
//
// Input: a byte for the pages (1 + b % 3); per page a flags byte (bit 0:
// RGBA instead of RGB, bit 1: a pixel buffer one byte short), width and
// height (1 + b % 48 each), a text (length byte, then the bytes), and the
// words (count b % 16; each a text as above, left, top, width and height as
// raw 8-byte doubles and a line byte); then an output byte (bit 0: Compact;
// bits 1 up: a factor of each page's resolution byte, one per page), and the
// piece at which a second, refusing sink gives up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/writer.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::string text() {
    const std::size_t n = std::min<std::size_t>(byte(), size);
    std::string s(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return s;
  }
  double real() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= std::uint64_t{byte()} << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};

// The whole file: its header, its end, and every object where the
// cross-reference table says it starts.
void check_file(const std::vector<std::uint8_t>& pdf) {
  const std::string_view file(reinterpret_cast<const char*>(pdf.data()), pdf.size());
  require(file.starts_with("%PDF-1.7"));
  require(file.ends_with("%%EOF\n"));
  const auto startxref = file.rfind("startxref\n");
  require(startxref != std::string_view::npos);
  const std::size_t xref = std::stoul(std::string(file.substr(startxref + 10, 20)));
  require(xref < file.size() && file.substr(xref).starts_with("xref\n0 "));
  std::size_t at = xref + 7;
  const std::size_t count = std::stoul(std::string(file.substr(at, 20)));
  at = file.find('\n', at) + 1 + 20;  // past the free entry
  for (std::size_t object = 1; object < count; ++object, at += 20) {
    require(at + 20 <= file.size());
    const std::size_t offset = std::stoul(std::string(file.substr(at, 10)));
    require(offset < xref);
    require(file.substr(offset).starts_with(std::to_string(object) + " 0 obj"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const std::size_t count = 1 + in.byte() % 3;
  std::vector<pdf::PdfPage> pages(count);
  std::vector<std::vector<std::uint8_t>> rgba(count);
  for (std::size_t i = 0; i < count; ++i) {
    pdf::PdfPage& page = pages[i];
    const std::uint8_t flags = in.byte();
    page.width = 1 + in.byte() % 48;
    page.height = 1 + in.byte() % 48;
    const bool four = flags & 1;
    std::size_t bytes = std::size_t{page.width} * page.height * (four ? 4 : 3);
    if (flags & 2) --bytes;
    std::vector<std::uint8_t> pixels(bytes);
    for (std::size_t k = 0; k < bytes; ++k) pixels[k] = static_cast<std::uint8_t>(k * 31 + i);
    if (four) {
      rgba[i] = std::move(pixels);
      page.rgba = rgba[i];
    } else {
      page.rgb = std::move(pixels);
    }
    page.text = in.text();
    auto words = std::make_shared<words::PageWords>();
    const int word_count = in.byte() % 16;
    for (int w = 0; w < word_count; ++w) {
      words::PageWord word;
      word.text = in.text();
      word.left = in.real();
      word.top = in.real();
      word.width = in.real();
      word.height = in.real();
      word.line = in.byte();
      words->push_back(std::move(word));
    }
    if (word_count > 0) page.words = std::move(words);
  }
  // Then the output and the pages' resolution, and where a sink gives up.
  const std::uint8_t output = in.byte();
  pdf::WriterOptions options;
  options.max_threads = 1;
  options.output = output & 1 ? pdf::Output::Compact : pdf::Output::Lossless;
  for (auto& page : pages) page.resolution_dpi = static_cast<std::uint16_t>(in.byte() * (output >> 1));
  const auto whole = pdf::write_searchable_pdf(pages, options);
  check_file(whole);

  // Streamed, the same bytes; a sink that refuses stops the writing there.
  std::vector<std::uint8_t> streamed;
  const std::size_t refuse_at = in.byte();
  std::size_t pieces = 0;
  require(pdf::write_searchable_pdf(pages, options, [&](std::span<const std::uint8_t> piece) {
    streamed.insert(streamed.end(), piece.begin(), piece.end());
    return true;
  }));
  require(streamed == whole);
  std::vector<std::uint8_t> cut;
  const bool finished = pdf::write_searchable_pdf(pages, options, [&](std::span<const std::uint8_t> piece) {
    if (pieces++ == refuse_at) return false;
    cut.insert(cut.end(), piece.begin(), piece.end());
    return true;
  });
  require(finished == (pieces <= refuse_at));
  require(std::equal(cut.begin(), cut.end(), whole.begin()) && cut.size() <= whole.size());
  return 0;
}
