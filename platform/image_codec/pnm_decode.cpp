// The netpbm formats, read here directly since they are tiny: P1 (ASCII
// bitmap), P2 (ASCII grey), P3 (ASCII RGB), P4 (packed bitmap, rows padded
// to a byte), P5 (grey) and P6 (RGB), binary samples one byte each up to a
// maximum of 255 and two bytes big-endian above. In bitmaps 1 is black.
// A header is magic, width, height and (except bitmaps) the maximum value,
// separated by white space and '#' comments; one white-space byte then
// leads into binary data. Only the first image of a file is read.
#include <cctype>

#include "image_codec/core.h"

namespace image_codec::detail {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  void skip_space_and_comments() {
    while (at_ < data_.size()) {
      if (data_[at_] == '#') {
        while (at_ < data_.size() && data_[at_] != '\n' && data_[at_] != '\r') ++at_;
      } else if (std::isspace(data_[at_])) {
        ++at_;
      } else {
        return;
      }
    }
  }

  // A decimal number after white space and comments; false when there is
  // none or it exceeds `max`.
  bool number(std::uint32_t max, std::uint32_t& out) {
    skip_space_and_comments();
    return digits(max, out);
  }

  // In P1 the bits need no white space between them: one digit each.
  bool bit(std::uint32_t& out) {
    skip_space_and_comments();
    if (at_ >= data_.size() || (data_[at_] != '0' && data_[at_] != '1')) return false;
    out = data_[at_++] - '0';
    return true;
  }

  bool single_space() {
    if (at_ >= data_.size() || !std::isspace(data_[at_])) return false;
    ++at_;
    return true;
  }

  std::size_t left() const { return data_.size() - at_; }
  const std::uint8_t* here() const { return data_.data() + at_; }
  void skip(std::size_t n) { at_ += n; }

 private:
  bool digits(std::uint32_t max, std::uint32_t& out) {
    std::uint64_t v = 0;
    const std::size_t start = at_;
    while (at_ < data_.size() && data_[at_] >= '0' && data_[at_] <= '9') {
      v = v * 10 + (data_[at_++] - '0');
      if (v > max) return false;
    }
    out = static_cast<std::uint32_t>(v);
    return at_ > start;
  }

  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

std::uint8_t to8(std::uint32_t v, std::uint32_t maxval) {
  return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + maxval / 2) / maxval);
}

}  // namespace

Decoded decode_pnm(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  const auto failure = [](std::string_view what) { return Decoded::failure("PNM: " + std::string(what)); };
  if (data.size() < 3 || data[0] != 'P' || data[1] < '1' || data[1] > '6') return failure("not a PNM file");
  const int kind = data[1] - '0';
  const bool bitmap = kind == 1 || kind == 4, ascii = kind <= 3;
  const std::size_t samples = kind == 3 || kind == 6 ? 3 : 1;

  Reader in(data.subspan(2));
  std::uint32_t width = 0, height = 0, maxval = 1;
  if (!in.number(0xffffffffu, width) || !in.number(0xffffffffu, height)) return failure("bad header");
  if (!bitmap && (!in.number(65535, maxval) || maxval == 0)) return failure("bad maximum value");
  if (std::string error = check_size(width, height, options); !error.empty()) return failure(error);

  // What the data must hold at the least, checked before allocating: one
  // byte per ASCII sample, or the exact binary size.
  const std::uint64_t count = std::uint64_t{width} * height * samples;
  const std::uint64_t row_bytes =
      kind == 4 ? (std::uint64_t{width} + 7) / 8 : std::uint64_t{width} * samples * (maxval > 255 ? 2 : 1);
  const std::uint64_t needed = ascii ? count : row_bytes * height;
  if (!ascii && !in.single_space()) return failure("bad header");
  if (in.left() < needed) return failure("the file is truncated");

  Image image{width, height, samples == 3 ? Channels::Rgb8 : Channels::Grey8, {}};
  image.pixels.resize(image.expected_size());
  std::uint8_t* out = image.pixels.data();
  if (ascii) {
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint32_t v = 0;
      if (bitmap ? !in.bit(v) : !in.number(maxval, v)) return failure("bad or missing sample");
      out[i] = bitmap ? (v ? 0 : 255) : to8(v, maxval);
    }
  } else if (kind == 4) {
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = in.here() + y * row_bytes;
      for (std::uint32_t x = 0; x < width; ++x) *out++ = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  } else {
    const std::uint8_t* p = in.here();
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint32_t v = maxval > 255 ? std::uint32_t{p[2 * i]} << 8 | p[2 * i + 1] : p[i];
      if (v > maxval) return failure("a sample exceeds the maximum value");
      out[i] = maxval == 255 ? static_cast<std::uint8_t>(v) : to8(v, maxval);
    }
  }
  if (image.channels != options.channels) return convert(image, options.channels);
  return image;
}

}  // namespace image_codec::detail
