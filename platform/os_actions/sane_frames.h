// A scanned page as libsane's backends deliver it (one grey or RGB frame, or
// three single-colour passes) turned into a PNG file and the same page as
// RGBA pixels. Plain functions of the frames, with no libsane call, and free
// of <expected> like everything the fuzz target compiles: the fuzzing
// compiler's library has no std::expected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image_codec/decode_options.h"
#include "image_codec/png_options.h"

namespace os_actions::printing::sane {

// One frame: the parameters the backend announced, and the bytes it sent.
struct Frame {
  enum class Kind : std::uint8_t { Gray, Rgb, Red, Green, Blue };
  Kind kind = Kind::Gray;
  int depth = 8;  // bits per sample: 1, 8 or 16
  int pixels_per_line = 0;
  int bytes_per_line = 0;          // at least the samples of a line; may be padded
  std::vector<std::uint8_t> data;  // whole lines; a trailing partial line is ignored
  // Announced; -1 when unknown (hand scanners). The page is as high as the
  // whole lines received, which may be fewer (a feeder that finds the end of
  // the paper) or more.
  int lines = -1;
};

// Larger than any page a real scanner makes (A3 at 1200 dpi, 16-bit colour
// is ~1.4 GB); a backend announcing or sending more is not trusted.
inline constexpr std::size_t kMaxPageBytes = std::size_t{3} << 29;
// A3's long side at 9600 dpi is 158,000 pixels.
inline constexpr int kMaxPixelsPerLine = 1 << 18;

// Empty when the frame's announced parameters make sense, else the reason:
// a known depth, a width within kMaxPixelsPerLine, a line long enough for its
// samples, and announced lines within kMaxPageBytes. Checked before its data
// is read, so that nothing is allocated on a backend's word alone.
std::string check_parameters(const Frame& frame);

struct PageOptions {
  image_codec::PngOptions png = {};
  // The pixels are handed only up to this many: decoding refuses a larger
  // file, so no decoded pixels could match it.
  std::uint64_t max_pixels = image_codec::kDefaultMaxPixels;
};

// A page, or a failure text (never empty) and nothing else.
struct Page {
  std::vector<std::uint8_t> png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The page as 8-bit RGBA, byte for byte what decoding `png` with the
  // program's codec gives; empty above PageOptions::max_pixels.
  std::vector<std::uint8_t> rgba;
  std::string error;
  bool ok() const { return error.empty(); }
};

// The PNG of one frame (grey or RGB) or three single-colour frames in any
// order, and its pixels. 1-bit grey stays 1-bit (the scanner's set bit is
// black), 16-bit grey stays 16-bit (host byte order in), colour becomes 8
// bits per channel. Fails on frames that make no image: none, a missing or
// repeated pass, passes of different formats, parameters check_parameters
// refuses, or no whole line received.
Page convert_page(const std::vector<Frame>& frames, const PageOptions& options = {});

}  // namespace os_actions::printing::sane
