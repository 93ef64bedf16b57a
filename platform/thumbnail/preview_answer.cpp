/*
 * Writes and checks the preview helper's answer. encode lays down four little-endian 32-bit words
 * and then the pixel bytes. read_header accepts a header only when it has the mark, the RGBA
 * format and sides from 1 to size, and works out the pixel byte count from those sides. parse adds
 * an exact length check on the bytes that follow before it copies them.
 */
#include "thumbnail/preview_answer.h"

#include <algorithm>

namespace thumbnail::preview_answer {

namespace {

// Writes the least significant byte first whatever the host's byte order: 0x01020304 becomes 04 03
// 02 01.
void put(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads in[at] to in[at + 3] unchecked, so callers must know the span is long enough; read_header
// checks for 16 bytes first.
std::uint32_t get(std::span<const std::uint8_t> in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
  return v;
}

}  // namespace

std::vector<std::uint8_t> encode(const PreviewImage& image) {
  std::vector<std::uint8_t> out;
  const std::size_t pixels = image.rgba ? image.rgba->size() : 0;
  out.reserve(kHeaderBytes + pixels);
  put(out, kMark);
  put(out, image.width);
  put(out, image.height);
  put(out, kRgba8888);
  // With no pixel buffer the answer is the header alone.
  if (image.rgba) out.insert(out.end(), image.rgba->begin(), image.rgba->end());
  return out;
}

std::optional<Header> read_header(std::span<const std::uint8_t> header, std::uint32_t size) {
  if (header.size() < kHeaderBytes) return std::nullopt;
  if (get(header, 0) != kMark || get(header, 12) != kRgba8888) return std::nullopt;
  const std::uint32_t width = get(header, 4);
  const std::uint32_t height = get(header, 8);
  if (width == 0 || height == 0 || width > size || height > size) return std::nullopt;
  // Widened to size_t before multiplying, so the byte count is not worked out in 32 bits.
  return Header{width, height, static_cast<std::size_t>(width) * height * 4};
}

detail::Outcome parse(std::span<const std::uint8_t> answer, std::uint32_t size) {
  const auto header = read_header(answer, size);
  if (!header) return detail::Outcome::failure("the preview helper's answer is not a picture");
  const auto pixels = answer.subspan(std::min(answer.size(), kHeaderBytes));
  // Pixels that run past the count fail just as missing ones do.
  if (pixels.size() != header->pixel_bytes) return detail::Outcome::failure("the preview helper's answer is cut short");
  PreviewImage image{header->width, header->height,
                     std::make_shared<const std::vector<std::uint8_t>>(pixels.begin(), pixels.end())};
  return {std::move(image), {}};
}

}  // namespace thumbnail::preview_answer
