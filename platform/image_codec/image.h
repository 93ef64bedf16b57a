// Decoded images as plain values, and conversions between their channel layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace image_codec {

// 8 bits per sample; the value is the number of samples per pixel.
enum class Channels : std::uint8_t { Grey8 = 1, Rgb8 = 3, Rgba8 = 4 };

constexpr std::size_t channel_count(Channels c) { return static_cast<std::size_t>(c); }

// Rows from the top, pixels from the left, samples in R, G, B, A order, no
// padding between rows: pixels.size() == width * height * channel_count.
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Channels channels = Channels::Rgba8;
  std::vector<std::uint8_t> pixels;

  // width * height * channel_count, or 0 when that overflows size_t.
  std::size_t expected_size() const;

  friend bool operator==(const Image&, const Image&) = default;
};

// The same picture in another layout. Grey becomes R = G = B; colour becomes
// grey by Rec. 601 luma; alpha is dropped (pages are opaque) or added as
// 255. An image whose buffer does not match its size comes back empty
// (0 × 0) rather than being read out of bounds.
Image convert(const Image& image, Channels to);
inline Image to_rgba(const Image& image) { return convert(image, Channels::Rgba8); }

// The picture made smaller by a whole factor, so that neither side is longer
// than `longest_side`: each output pixel is the mean of a factor × factor
// block (the last row and column of blocks cut by the edge are averaged over
// what they hold). An image that fits already comes back as it is, as does
// one whose buffer does not match its size (empty). Same channels out.
Image shrink_to_fit(const Image& image, std::uint32_t longest_side);
// The same from pixels held elsewhere (width × height × channels bytes).
Image shrink_to_fit(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height, Channels channels,
                    std::uint32_t longest_side);
inline Image to_grey(const Image& image) { return convert(image, Channels::Grey8); }

}  // namespace image_codec
