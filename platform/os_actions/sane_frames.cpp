// Frames to a PNG file and its RGBA pixels, both from one row reader.
//
// Each kind of page (grey at 1, 8 or 16 bits; RGB at 1, 8 or 16 bits; three
// single-colour passes) has one reader, which writes a row in the PNG's own
// sample layout. The encoder compresses exactly those rows, and the RGBA
// pixels are the same rows expanded the way the codec's PNG decoder expands
// a file's rows: a 1-bit sample to 0 or 255, a 16-bit one to its high byte,
// grey to R = G = B, alpha 255. So the pixels agree with the decoded file by
// construction, as long as that decoder keeps its rules (the tests try every
// 16-bit value).
//
// Nothing a backend says is trusted further than it can be checked: the
// parameters are checked against each other and against bounds before the
// data is read (check_parameters), and only whole lines actually received
// are read.
#include "os_actions/sane_frames.h"

#include <algorithm>
#include <cstring>

#include "image_codec/core.h"

namespace os_actions::printing::sane {
namespace {

std::uint64_t row_bytes(std::uint64_t samples, int depth) {
  return depth == 1 ? (samples + 7) / 8 : samples * static_cast<std::uint64_t>(depth / 8);
}

std::size_t channels_of(Frame::Kind kind) { return kind == Frame::Kind::Rgb ? 3 : 1; }

// A checked page: where its rows come from and how they are read.
struct Layout;
using RowReader = void (*)(const Layout& page, std::uint32_t y, std::uint8_t* out);

struct Layout {
  image_codec::PngRows png;
  RowReader read = nullptr;
  const Frame* planes[3] = {nullptr, nullptr, nullptr};  // the frame, or the red, green and blue passes
  int depth = 8;
  std::size_t width = 0;
  std::size_t bytes_per_line = 0;

  const std::uint8_t* row(int plane, std::uint32_t y) const {
    return planes[plane]->data.data() + std::size_t{y} * bytes_per_line;
  }
};

// One colour sample at 8 bits: a set bit at depth 1 is full intensity, and
// 16-bit samples (host order) keep their high byte.
std::uint8_t sample8(const std::uint8_t* row, std::size_t index, int depth) {
  switch (depth) {
    case 1: return (row[index / 8] >> (7 - index % 8)) & 1 ? 255 : 0;
    case 16: {
      std::uint16_t v;
      std::memcpy(&v, row + index * 2, 2);
      return static_cast<std::uint8_t>(v >> 8);
    }
    default: return row[index];
  }
}

// The readers, one per kind of page, each writing png_row_bytes(page.png).

void read_grey1(const Layout& page, std::uint32_t y, std::uint8_t* out) {
  // The scanner's set bit is black; PNG's is white.
  const std::uint8_t* in = page.row(0, y);
  for (std::size_t i = 0; i < (page.width + 7) / 8; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
}

void read_grey8(const Layout& page, std::uint32_t y, std::uint8_t* out) {
  std::memcpy(out, page.row(0, y), page.width);
}

void read_grey16(const Layout& page, std::uint32_t y, std::uint8_t* out) {
  const std::uint8_t* in = page.row(0, y);
  for (std::size_t x = 0; x < page.width; ++x) {
    std::uint16_t v;
    std::memcpy(&v, in + 2 * x, 2);  // host order in, big-endian out
    out[2 * x] = static_cast<std::uint8_t>(v >> 8);
    out[2 * x + 1] = static_cast<std::uint8_t>(v);
  }
}

void read_rgb(const Layout& page, std::uint32_t y, std::uint8_t* out) {
  const std::uint8_t* in = page.row(0, y);
  if (page.depth == 8) {
    std::memcpy(out, in, page.width * 3);
    return;
  }
  for (std::size_t i = 0; i < page.width * 3; ++i) out[i] = sample8(in, i, page.depth);
}

void read_three_pass(const Layout& page, std::uint32_t y, std::uint8_t* out) {
  const std::uint8_t* in[3] = {page.row(0, y), page.row(1, y), page.row(2, y)};
  for (std::size_t x = 0; x < page.width; ++x)
    for (int c = 0; c < 3; ++c) out[x * 3 + c] = sample8(in[c], x, page.depth);
}

// A row of the file (in `rows`' layout) as the codec's decoder hands it in RGBA.
void expand_to_rgba(const image_codec::PngRows& rows, const std::uint8_t* in, std::uint8_t* out) {
  for (std::size_t x = 0; x < rows.width; ++x, out += 4) {
    if (rows.colour == image_codec::PngColour::Rgb) {
      std::memcpy(out, in + 3 * x, 3);
    } else {
      const std::uint8_t v = rows.depth == 1    ? ((in[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0)
                             : rows.depth == 16 ? in[2 * x]  // the decoder keeps a 16-bit sample's high byte
                                                : in[x];
      out[0] = out[1] = out[2] = v;
    }
    out[3] = 255;
  }
}

// Empty when `frames` make a whole image, described in `l`; else the reason.
std::string layout_of(const std::vector<Frame>& frames, Layout& l) {
  if (frames.empty()) return "the scanner delivered no image";
  const Frame& first = frames.front();
  const bool three_pass = first.kind != Frame::Kind::Gray && first.kind != Frame::Kind::Rgb;
  if (three_pass && frames.size() != 3) return "incomplete three-pass image";
  if (!three_pass && frames.size() != 1) return "unexpected extra frames";
  std::size_t lines = SIZE_MAX;
  for (const Frame& f : frames) {
    if (std::string why = check_parameters(f); !why.empty()) return why;
    if (f.depth != first.depth || f.pixels_per_line != first.pixels_per_line ||
        f.bytes_per_line != first.bytes_per_line)
      return "three-pass frames differ in format";
    if (f.data.size() > kMaxPageBytes) return "the page is too large";
    lines = std::min(lines, f.data.size() / static_cast<std::size_t>(f.bytes_per_line));
  }
  if (lines == 0) return "the scanner delivered an empty image";
  if (lines > 0x7fffffff) return "image too large";

  l.depth = first.depth;
  l.width = static_cast<std::size_t>(first.pixels_per_line);
  l.bytes_per_line = static_cast<std::size_t>(first.bytes_per_line);
  l.png = {static_cast<std::uint32_t>(l.width), static_cast<std::uint32_t>(lines), image_codec::PngColour::Rgb, 8};
  if (three_pass) {
    for (const Frame& f : frames) {
      const int c = f.kind == Frame::Kind::Red     ? 0
                    : f.kind == Frame::Kind::Green ? 1
                    : f.kind == Frame::Kind::Blue  ? 2
                                                   : -1;
      if (c < 0 || l.planes[c]) return "three-pass frames are not red, green and blue";
      l.planes[c] = &f;
    }
    l.read = read_three_pass;
  } else if (first.kind == Frame::Kind::Rgb) {
    l.planes[0] = &first;
    l.read = read_rgb;
  } else {
    l.planes[0] = &first;
    l.png.colour = image_codec::PngColour::Grey;
    l.png.depth = static_cast<std::uint8_t>(l.depth);
    l.read = l.depth == 1 ? read_grey1 : l.depth == 16 ? read_grey16 : read_grey8;
  }
  return {};
}

}  // namespace

std::string check_parameters(const Frame& frame) {
  if (frame.kind > Frame::Kind::Blue) return "unsupported frame format";
  if (frame.depth != 1 && frame.depth != 8 && frame.depth != 16) return "unsupported sample depth";
  if (frame.pixels_per_line <= 0 || frame.bytes_per_line <= 0) return "the scanner delivered an empty image";
  if (frame.pixels_per_line > kMaxPixelsPerLine) return "the page is too wide";
  const auto bytes_per_line = static_cast<std::uint64_t>(frame.bytes_per_line);
  if (bytes_per_line < row_bytes(std::uint64_t(frame.pixels_per_line) * channels_of(frame.kind), frame.depth))
    return "line length does not fit the width";
  if (frame.lines < -1) return "invalid number of lines";
  if (bytes_per_line * static_cast<std::uint64_t>(std::max(frame.lines, 1)) > kMaxPageBytes)
    return "the page is too large";
  return {};
}

Page convert_page(const std::vector<Frame>& frames, const PageOptions& options) {
  Page page;
  Layout l;
  if (std::string why = layout_of(frames, l); !why.empty()) {
    page.error = std::move(why);
    return page;
  }
  auto encoded = image_codec::detail::png_of_rows(
      l.png, [&l](std::uint32_t y, std::uint8_t* out) { l.read(l, y, out); }, options.png);
  if (!encoded.error.empty()) {
    page.error = std::move(encoded.error);
    return page;
  }
  page.png = std::move(encoded.bytes);
  page.width = l.png.width;
  page.height = l.png.height;
  if (std::uint64_t{page.width} * page.height > options.max_pixels) return page;

  page.rgba.resize(std::size_t{page.width} * page.height * 4);
  std::vector<std::uint8_t> row(image_codec::png_row_bytes(l.png));
  for (std::uint32_t y = 0; y < page.height; ++y) {
    l.read(l, y, row.data());
    expand_to_rgba(l.png, row.data(), page.rgba.data() + std::size_t{y} * page.width * 4);
  }
  return page;
}

}  // namespace os_actions::printing::sane
