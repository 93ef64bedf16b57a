// Channel conversions, one pass over the pixels each.
#include "image_codec/image.h"

#include <algorithm>
#include <limits>

namespace image_codec {
namespace {

// Rec. 601 weights in 1/256ths; they add up to 256, so white stays 255.
std::uint8_t luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Adding 128 rounds to the nearest value before the shift divides by 256. For white, 256 × 255 +
  // 128 = 65408, and 65408 >> 8 = 255.
  return static_cast<std::uint8_t>((77u * r + 150u * g + 29u * b + 128u) >> 8);
}

// One loop per pair of layouts, so that each compiles to straight-line code.
template <std::size_t In, std::size_t Out>
void convert_pixels(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  // In and Out are samples per pixel, so each step moves both pointers one whole pixel.
  for (std::size_t i = 0; i < count; ++i, in += In, out += Out) {
    if constexpr (Out == 1) {
      // The grey output reads only the first three samples, so any alpha in a four-sample input is
      // ignored.
      out[0] = luma(in[0], in[1], in[2]);
    } else {
      if constexpr (In == 1) {
        out[0] = out[1] = out[2] = in[0];
      } else {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
      if constexpr (Out == 4) out[3] = 255;
    }
  }
}

}  // namespace

std::size_t Image::expected_size() const {
  // The width and height are each 32-bit, so their product fits a 64-bit size_t. Only the
  // multiplication by the channel count is checked below.
  const std::size_t pixels_count = std::size_t{width} * height;  // cannot overflow on 64-bit
  const std::size_t n = channel_count(channels);
  if (pixels_count > std::numeric_limits<std::size_t>::max() / n) return 0;
  return pixels_count * n;
}

Image convert(const Image& image, Channels to) {
  const std::size_t size = image.expected_size();
  // A zero-sized image, or one whose buffer length disagrees with its size, gives an empty result
  // instead of being read.
  if (size == 0 || image.pixels.size() != size) return Image{0, 0, to, {}};
  if (image.channels == to) return image;

  const std::size_t count = std::size_t{image.width} * image.height;
  const std::size_t in_n = channel_count(image.channels);
  const std::size_t out_n = channel_count(to);
  Image out{image.width, image.height, to, std::vector<std::uint8_t>(count * out_n)};
  // The key joins the input and output sample counts, so RGB to RGBA is 3 × 10 + 4 = 34.
  switch (in_n * 10 + out_n) {
    case 13: convert_pixels<1, 3>(image.pixels.data(), out.pixels.data(), count); break;
    case 14: convert_pixels<1, 4>(image.pixels.data(), out.pixels.data(), count); break;
    case 31: convert_pixels<3, 1>(image.pixels.data(), out.pixels.data(), count); break;
    case 34: convert_pixels<3, 4>(image.pixels.data(), out.pixels.data(), count); break;
    case 41: convert_pixels<4, 1>(image.pixels.data(), out.pixels.data(), count); break;
    case 43: convert_pixels<4, 3>(image.pixels.data(), out.pixels.data(), count); break;
    default: break;  // same layout, returned above
  }
  return out;
}

Image shrink_to_fit(const Image& image, std::uint32_t longest_side) {
  return shrink_to_fit(image.pixels, image.width, image.height, image.channels, longest_side);
}

Image shrink_to_fit(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, Channels channels,
                    std::uint32_t longest_side) {
  // This Image carries only the dimensions, so that expected_size can be reused for the overflow
  // and length checks.
  const Image image{width, height, channels, {}};  // the size, for its checks; no pixels copied
  const std::size_t size = image.expected_size();
  if (size == 0 || pixels.size() != size) return Image{0, 0, channels, {}};
  const std::uint32_t longest = std::max(width, height);
  // A longest_side of 0 means no limit, and the pixels come back copied unchanged.
  if (longest_side == 0 || longest <= longest_side)
    return Image{width, height, channels, {pixels.begin(), pixels.end()}};
  // The factor is the longer side divided by longest_side, rounded up. For 1000 × 600 fitted to
  // 300, the factor is 4 and the output is 250 × 150.
  const std::uint32_t factor = (longest + longest_side - 1) / longest_side;
  const std::uint32_t out_w = (image.width + factor - 1) / factor;
  const std::uint32_t out_h = (image.height + factor - 1) / factor;
  const std::size_t n = channel_count(channels);
  Image out{out_w, out_h, channels, std::vector<std::uint8_t>(std::size_t{out_w} * out_h * n)};
  // One output row at a time: its blocks' sums gathered row by row of input,
  // so the input is read in order once.
  std::vector<std::uint32_t> sums(std::size_t{out_w} * n);
  const std::size_t in_row = std::size_t{image.width} * n;
  for (std::uint32_t oy = 0; oy < out_h; ++oy) {
    // The sums are reset for each output row, because they collect only the input rows of that
    // row's blocks.
    std::fill(sums.begin(), sums.end(), 0u);
    const std::uint32_t y0 = oy * factor;
    const std::uint32_t y1 = std::min(image.height, y0 + factor);
    for (std::uint32_t y = y0; y < y1; ++y) {
      const std::uint8_t* row = pixels.data() + std::size_t{y} * in_row;
      for (std::uint32_t x = 0; x < image.width; ++x) {
        // Input column x belongs to output block x / factor, so a whole input row adds into out_w
        // running sums.
        std::uint32_t* sum = sums.data() + std::size_t{x / factor} * n;
        for (std::size_t c = 0; c < n; ++c) sum[c] += row[std::size_t{x} * n + c];
      }
    }
    std::uint8_t* out_row = out.pixels.data() + std::size_t{oy} * out_w * n;
    for (std::uint32_t ox = 0; ox < out_w; ++ox) {
      const std::uint32_t x0 = ox * factor;
      // Blocks cut by an edge count only the pixels they hold. For width 10 and factor 4, the last
      // block starts at column 8 and holds min(10, 12) − 8 = 2 columns.
      const std::uint32_t count = (std::min(image.width, x0 + factor) - x0) * (y1 - y0);
      for (std::size_t c = 0; c < n; ++c) {
        out_row[std::size_t{ox} * n + c] =
            static_cast<std::uint8_t>((sums[std::size_t{ox} * n + c] + count / 2) / count);
      }
    }
  }
  return out;
}

}  // namespace image_codec
