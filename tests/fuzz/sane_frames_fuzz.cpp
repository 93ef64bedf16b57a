// libFuzzer target for turning a scanner's frames into a PNG and its pixels:
// any parameters a backend may announce, with any bytes, must either fail
// with a reason and nothing else, or give a PNG that the program's codec
// decodes to exactly the pixels handed beside it.
//
// Input: a byte for the number of frames (1 + (b & 0x7f) % 3; bit 7 sets a small
// pixel limit), then per frame a header of 16 bytes: the format (b % 6; 5 is
// no format at all), the depth (1, 8, 16, or b >> 2 for b % 4 == 3), pixels
// per line, bytes per line and lines (each 32-bit little-endian, signed) and
// the length of its data (16-bit); then the frames' data in turn.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image_codec/core.h"
#include "os_actions/sane_frames.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

using os_actions::printing::sane::Frame;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::int32_t int32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{byte()} << (8 * i);
    std::int32_t out;
    std::memcpy(&out, &v, 4);
    return out;
  }
};

constexpr std::uint64_t kSmallLimit = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Reader in{data, size};
  const std::uint8_t first = in.byte();
  std::vector<Frame> frames(1 + (first & 0x7f) % 3);
  std::vector<std::size_t> lengths;
  for (Frame& f : frames) {
    f.kind = static_cast<Frame::Kind>(in.byte() % 6);
    const std::uint8_t depth = in.byte();
    static constexpr int depths[] = {1, 8, 16};
    f.depth = depth % 4 == 3 ? depth >> 2 : depths[depth % 4];
    f.pixels_per_line = in.int32();
    f.bytes_per_line = in.int32();
    f.lines = in.int32();
    lengths.push_back(std::size_t{in.byte()} | std::size_t{in.byte()} << 8);
  }
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::size_t n = std::min(lengths[i], in.size);
    frames[i].data.assign(in.data, in.data + n);
    in.data += n;
    in.size -= n;
  }

  using namespace os_actions::printing::sane;
  PageOptions options;
  options.png.threads = 1;
  if (first & 0x80) options.max_pixels = kSmallLimit;
  const Page page = convert_page(frames, options);
  if (!page.ok()) {
    require(page.png.empty() && page.rgba.empty() && page.width == 0 && page.height == 0);
    return 0;
  }

  // What was accepted is what the checks promise.
  for (const Frame& f : frames) require(check_parameters(f).empty());
  require(page.width == static_cast<std::uint32_t>(frames.front().pixels_per_line));
  require(page.height > 0);
  for (const Frame& f : frames) require(page.height <= f.data.size() / static_cast<std::size_t>(f.bytes_per_line));

  // The file decodes, and to exactly the pixels handed with it.
  const auto decoded = image_codec::detail::decode_file(
      page.png, {.channels = image_codec::Channels::Rgba8, .max_pixels = std::uint64_t{page.width} * page.height});
  require(decoded.ok());
  require(decoded.image.width == page.width && decoded.image.height == page.height);
  if (std::uint64_t{page.width} * page.height > options.max_pixels) {
    require(page.rgba.empty());
  } else {
    require(page.rgba == decoded.image.pixels);
  }
  return 0;
}
