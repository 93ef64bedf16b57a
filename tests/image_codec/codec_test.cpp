// The image codec: conversions, PNG encoding (checked by two decoders), and
// decoding of each format from files other encoders wrote.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>

#include <array>
#include <cstring>

#include "fixtures.h"
#include "image_codec/decode.h"
#include "image_codec/orientation.h"
#include "image_codec/png.h"
#include "image_codec/zlib_strips.h"

namespace {

using namespace codec_test;
using image_codec::Channels;
using image_codec::Image;
using image_codec::PngFilter;
using image_codec::PngMatching;
using image_codec::PngOptions;

// On failure this records the error and returns an empty Image, so later comparisons fail instead
// of the test crashing.
Image decoded(const Bytes& file, Channels channels = Channels::Rgba8) {
  auto image = image_codec::decode(file, {.channels = channels});
  EXPECT_TRUE(image) << image.error();
  return image ? std::move(*image) : Image{};
}

// On failure this records the error and returns no bytes, so the decoding that follows fails
// visibly.
Bytes png(const Image& image, const PngOptions& options = {}) {
  auto file = image_codec::encode_png(image, options);
  EXPECT_TRUE(file) << file.error();
  return file ? std::move(*file) : Bytes{};
}

TEST(Convert, EveryPairOfLayouts) {
  const Image grey{2, 1, Channels::Grey8, {0, 200}};
  const Image rgb{2, 1, Channels::Rgb8, {255, 0, 0, 255, 255, 255}};
  const Image rgba{2, 1, Channels::Rgba8, {10, 20, 30, 0, 255, 255, 255, 128}};
  struct Row {
    const char* name;
    const Image& in;
    Channels to;
    std::vector<std::uint8_t> expected;
  };
  // For grey, alpha is dropped before weighting and never premultiplied: 10, 20 and 30 give about
  // 2.99 + 11.74 + 3.42 = 18, and white at alpha 128 stays 255.
  const Row rows[] = {
      {"grey to rgb", grey, Channels::Rgb8, {0, 0, 0, 200, 200, 200}},
      {"grey to rgba", grey, Channels::Rgba8, {0, 0, 0, 255, 200, 200, 200, 255}},
      {"rgb to grey: red by Rec. 601, white stays white", rgb, Channels::Grey8, {77, 255}},
      {"rgb to rgba: opaque", rgb, Channels::Rgba8, {255, 0, 0, 255, 255, 255, 255, 255}},
      {"rgba to rgb: alpha dropped", rgba, Channels::Rgb8, {10, 20, 30, 255, 255, 255}},
      {"rgba to grey", rgba, Channels::Grey8, {18, 255}},
      {"same layout", rgb, Channels::Rgb8, rgb.pixels},
  };
  for (const Row& r : rows) {
    const Image out = image_codec::convert(r.in, r.to);
    EXPECT_EQ(out.width, 2u) << r.name;
    EXPECT_EQ(out.channels, r.to) << r.name;
    EXPECT_EQ(out.pixels, r.expected) << r.name;
  }
  // A buffer shorter than its size says is never read past its end.
  const Image short_buffer{4, 4, Channels::Rgb8, std::vector<std::uint8_t>(47)};
  EXPECT_EQ(image_codec::to_rgba(short_buffer).pixels.size(), 0u);
}

TEST(ShrinkToFit, BlocksAveragedEdgesIncludedAndFittingImagesUntouched) {
  // 5 × 3 grey, shrunk to fit 2: factor 3, output 2 × 1.
  Image grey{5, 3, Channels::Grey8, {0, 3, 6, 90, 100,  //
                                     0, 3, 6, 90, 100,  //
                                     0, 3, 6, 90, 100}};
  // The factor is ceil(5 / 2) = 3, and the output is ceil(5 / 3) = 2 by ceil(3 / 3) = 1; the first
  // block averages 0, 3 and 6 to 3, and the edge block averages 90 and 100 to 95.
  const Image small = shrink_to_fit(grey, 2);
  EXPECT_EQ(small, (Image{2, 1, Channels::Grey8, {3, 95}}));  // the edge block holds 2 × 3 pixels

  struct Case {
    std::uint32_t width, height, longest, out_width, out_height;
  };
  // The factor is the smallest whole number that brings the longest side within the limit, and the
  // sides round up: 3508 / 1400 gives 3, and 2480 / 3 rounds up to 827; 7016 / 1400 is just over
  // 5, so 6 is used.
  for (const Case& c : {Case{2480, 3508, 1400, 827, 1170}, Case{3508, 2480, 1400, 1170, 827},
                        Case{4960, 7016, 1400, 827, 1170}, Case{1240, 1754, 1400, 620, 877},
                        Case{1000, 800, 1400, 1000, 800}}) {
    const Image page{c.width, c.height, Channels::Rgba8,
                     std::vector<std::uint8_t>(std::size_t{c.width} * c.height * 4, 77)};
    const Image out = shrink_to_fit(page, c.longest);
    EXPECT_EQ(out.width, c.out_width) << c.width;
    EXPECT_EQ(out.height, c.out_height) << c.width;
    EXPECT_LE(std::max(out.width, out.height), c.longest);
    EXPECT_EQ(out.pixels, std::vector<std::uint8_t>(out.expected_size(), 77));  // a flat page stays flat
  }
  // 2 × 2 RGB needs 12 bytes but only 3 are given, so the result has width 0.
  EXPECT_EQ(shrink_to_fit(Image{2, 2, Channels::Rgb8, {1, 2, 3}}, 1).width, 0u);  // a short buffer
}

TEST(ZlibStrips, JoinedStripsAreOneStreamWhateverTheThreads) {
  // Strips of different lengths, one empty, one incompressible.
  const std::array<std::size_t, 5> lengths = {100000, 0, 70000, 1, 250000};
  std::vector<Bytes> parts;
  Bytes whole;
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    Bytes part(lengths[i]);
    for (auto& b : part)
      b = static_cast<std::uint8_t>(i == 4 ? (seed = seed * 1664525u + 1013904223u) >> 24 : b % 3 + i);
    whole.insert(whole.end(), part.begin(), part.end());
    parts.push_back(std::move(part));
  }
  std::vector<Bytes> streams;
  for (unsigned threads : {1u, 2u, 5u}) {
    // Level 6 with the default strategy; each strip is handed to the sink in two halves, to check
    // that a strip fed in pieces still becomes part of one stream.
    auto pieces = image_codec::detail::zlib_in_strips(parts.size(), 6, Z_DEFAULT_STRATEGY, threads,
                                                      [&](std::size_t i, const auto& sink) {
                                                        // In two pieces, as rows arrive.
                                                        const std::span<const std::uint8_t> all(parts[i]);
                                                        sink(all.first(all.size() / 2));
                                                        sink(all.subspan(all.size() / 2));
                                                      });
    ASSERT_EQ(pieces.error, "");
    Bytes stream;
    for (const Bytes& p : pieces.pieces) stream.insert(stream.end(), p.begin(), p.end());
    // zlib checks the header and the combined Adler-32 at the end.
    Bytes out(whole.size() + 1);
    // There is one byte of room beyond the expected length, so output longer than the input also
    // shows as a mismatch.
    uLongf out_length = out.size();
    ASSERT_EQ(uncompress(out.data(), &out_length, stream.data(), stream.size()), Z_OK) << threads;
    out.resize(out_length);
    EXPECT_EQ(out, whole) << threads;
    streams.push_back(std::move(stream));
  }
  // The thread count must not change a single byte of the stream.
  EXPECT_EQ(streams[0], streams[1]);
  EXPECT_EQ(streams[0], streams[2]);
}

TEST(EncodePng, RoundTripsEveryLayoutFilterAndMatching) {
  const Image images[] = {
      pattern(1, 1, Channels::Grey8),
      pattern(7, 3, Channels::Rgb8),
      pattern(333, 2, Channels::Rgba8),
      // 2.1 MB of rows: three strips.
      noisy_page(1000, 700),
  };
  for (const Image& image : images) {
    for (PngFilter filter : {PngFilter::None, PngFilter::Sub, PngFilter::Up, PngFilter::Average, PngFilter::Paeth}) {
      for (PngMatching matching : {PngMatching::Full, PngMatching::Runs, PngMatching::None}) {
        const Bytes file = png(image, {.matching = matching, .filter = filter});
        // The file is decoded to the source's own layout, so no conversion can hide a difference
        // in the pixels.
        const Image back = decoded(file, image.channels);
        EXPECT_TRUE(back == image) << image.width << "x" << image.height << " filter " << int(filter) << " matching "
                                   << int(matching);
      }
    }
  }
}

TEST(EncodePng, AnotherDecoderReadsTheSamePixels) {
  // Qt reads PNG with libpng, independent of the decoder here.
  const Image page = noisy_page(1000, 700);
  const Bytes file = png(page);
  QImage read;
  ASSERT_TRUE(read.loadFromData(file.data(), static_cast<int>(file.size()), "PNG"));
  read.convertTo(QImage::Format_RGB888);
  ASSERT_EQ(read.width(), 1000);
  // noisy_page has three bytes per pixel, so each row of 1000 pixels is compared as 3000 bytes.
  for (int y = 0; y < read.height(); ++y)
    ASSERT_EQ(std::memcmp(read.constScanLine(y), page.pixels.data() + y * 3000, 3000), 0) << "row " << y;
}

TEST(EncodePng, OpaqueAlphaIsLeftOutAndBytesDoNotDependOnThreads) {
  Image rgba = image_codec::to_rgba(noisy_page(900, 800));
  const Bytes one = png(rgba, {.threads = 1});
  // Byte 25 is the IHDR colour type: 8 bytes of signature, then 4 of length, 4 of type, 4 of
  // width, 4 of height and 1 of bit depth.
  EXPECT_EQ(one[25], 2) << "colour type RGB";
  EXPECT_EQ(png(rgba, {.threads = 2}), one);
  EXPECT_EQ(png(rgba, {.threads = 7}), one);
  EXPECT_TRUE(decoded(one) == rgba);

  // The alpha of the first pixel is set to 254.
  rgba.pixels[3] = 254;  // one pixel not quite opaque keeps the channel
  const Bytes with_alpha = png(rgba);
  EXPECT_EQ(with_alpha[25], 6) << "colour type RGBA";
  EXPECT_TRUE(decoded(with_alpha) == rgba);
}

TEST(EncodePngRows, BitmapsAndSixteenBitGrey) {
  // 1 bit: 10 px, bit set = white in PNG.
  const std::uint8_t bits[2][2] = {{0b10000000, 0b01000000}, {0xff, 0xc0}};
  auto file = image_codec::encode_png_rows({10, 2, image_codec::PngColour::Grey, 1},
                                           [&](std::uint32_t y, std::uint8_t* out) { std::memcpy(out, bits[y], 2); });
  ASSERT_TRUE(file) << file.error();
  Image grey = decoded(*file, Channels::Grey8);
  EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t>{255, 0,   0,   0,   0,   0,   0,   0,   0,   255,  //
                                                    255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));

  // The samples are written big-endian, and 0x8000 reduced to 8 bits is 128.
  const std::uint16_t samples[] = {0x0000, 0xffff, 0x8000};
  file = image_codec::encode_png_rows({3, 1, image_codec::PngColour::Grey, 16}, [&](std::uint32_t, std::uint8_t* out) {
    for (int x = 0; x < 3; ++x) out[2 * x] = samples[x] >> 8, out[2 * x + 1] = samples[x] & 0xff;
  });
  ASSERT_TRUE(file) << file.error();
  // Byte 24 is the IHDR bit depth.
  EXPECT_EQ((*file)[24], 16) << "bit depth kept";
  EXPECT_EQ(decoded(*file, Channels::Grey8).pixels, (std::vector<std::uint8_t>{0, 255, 128}));
}

TEST(EncodePng, RefusesWhatPngCannotHold) {
  const auto row = [](std::uint32_t, std::uint8_t*) {};
  using image_codec::PngColour;
  EXPECT_FALSE(image_codec::encode_png_rows({0, 5, PngColour::Grey, 8}, row));
  EXPECT_FALSE(image_codec::encode_png_rows({5, 0, PngColour::Grey, 8}, row));
  // A width of 0x80000000 is above the largest width a PNG can hold, which is 2^31 − 1.
  EXPECT_FALSE(image_codec::encode_png_rows({0x80000000u, 1, PngColour::Grey, 8}, row));
  // RGB at 16 bits, grey at 4 bits and level 10, beyond zlib's 0 to 9, are all refused here.
  EXPECT_FALSE(image_codec::encode_png_rows({5, 5, PngColour::Rgb, 16}, row));
  EXPECT_FALSE(image_codec::encode_png_rows({5, 5, PngColour::Grey, 4}, row));
  EXPECT_FALSE(image_codec::encode_png_rows({5, 5, PngColour::Grey, 8}, row, {.level = 10}));
  // A buffer of 47 bytes is one byte short of 4 × 4 × 3, and a default Image is empty; both are
  // refused.
  EXPECT_FALSE(image_codec::encode_png(Image{4, 4, Channels::Rgb8, std::vector<std::uint8_t>(47)}));
  EXPECT_FALSE(image_codec::encode_png(Image{}));
}

TEST(DetectFormat, FromTheBytesOnly) {
  using image_codec::Format;
  struct Row {
    Bytes data;
    Format expected;
  };
  // A PNG needs its full 8-byte signature, BigTIFF's 43 counts as TIFF, and neither P7 nor a P
  // followed by letters counts as PNM.
  const Row rows[] = {
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0}, Format::Png},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a}, Format::Unknown},  // signature cut short
      {{0xff, 0xd8, 0xff, 0xe0}, Format::Jpeg},
      {{'I', 'I', 42, 0, 8, 0, 0, 0}, Format::Tiff},
      {{'M', 'M', 0, 42, 0, 0, 0, 8}, Format::Tiff},
      {{'I', 'I', 43, 0}, Format::Tiff},  // BigTIFF
      {bytes("P6\n1 1\n255\n"), Format::Pnm},
      {bytes("P1 "), Format::Pnm},
      {bytes("P7\nWIDTH 1"), Format::Unknown},
      {bytes("Pagora"), Format::Unknown},
      {{}, Format::Unknown},
  };
  for (const Row& r : rows) EXPECT_EQ(image_codec::detect_format(r.data), r.expected) << r.data.size();
}

// The colour nearest to the pixel: 0 red, 1 green, 2 blue, 3 white.
int colour_at(const Image& rgba, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = &rgba.pixels[(std::size_t{y} * rgba.width + x) * 4];
  static constexpr int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // Choosing the nearest of four colours by squared distance keeps JPEG's small colour errors from
  // changing the answer.
  int best = 0, best_distance = 1 << 30;
  for (int c = 0; c < 4; ++c) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d += (p[k] - colours[c][k]) * (p[k] - colours[c][k]);
    if (d < best_distance) best = c, best_distance = d;
  }
  return best;
}

std::array<int, 4> corners(const Image& rgba) {
  // The corners are sampled 3 pixels in from each edge, at x 3 and width − 4, away from the
  // border.
  const std::uint32_t r = rgba.width - 4, b = rgba.height - 4;
  return {colour_at(rgba, 3, 3), colour_at(rgba, r, 3), colour_at(rgba, 3, b), colour_at(rgba, r, b)};
}

TEST(DecodeJpeg, ExifOrientationTurnsThePictureUpright) {
  // The expected corners are indexed by the EXIF value, with index 0 unused; from 5 on, width and
  // height swap.
  enum { R, G, B, W };
  // Corners top-left, top-right, bottom-left, bottom-right after turning a
  // 64 × 32 picture of red, green / blue, white quadrants.
  const std::array<int, 4> expected[9] = {{},           {R, G, B, W}, {G, R, W, B}, {W, B, G, R}, {B, W, R, G},
                                          {R, B, G, W}, {B, R, W, G}, {W, G, B, R}, {G, W, R, B}};
  const Bytes plain = qt_file(quadrants(64, 32), "jpeg");
  ASSERT_FALSE(plain.empty());
  for (bool big_endian : {false, true}) {
    for (std::uint16_t o = 1; o <= 8; ++o) {
      const Image image = decoded(with_exif_orientation(plain, o, big_endian));
      const bool turned = o >= 5;
      EXPECT_EQ(image.width, turned ? 32u : 64u) << o;
      EXPECT_EQ(image.height, turned ? 64u : 32u) << o;
      if (image.width > 0) {
        EXPECT_EQ(corners(image), expected[o]) << "orientation " << o << (big_endian ? " MM" : " II");
      }
    }
  }
  // An out-of-range value is ignored.
  EXPECT_EQ(corners(decoded(with_exif_orientation(plain, 9, false))), expected[1]);
}

TEST(Orientation, ExactPixelsForEachValue) {
  // 3 × 2 grey: 1 2 3 / 4 5 6.
  const Image src{3, 2, Channels::Grey8, {1, 2, 3, 4, 5, 6}};
  // Value 6 turns the picture clockwise, so the 3 × 2 source becomes 2 × 3 with rows 4 1, 5 2 and
  // 6 3; value 5 transposes it to 1 4, 2 5 and 3 6.
  const std::vector<std::uint8_t> expected[9] = {
      {},
      {1, 2, 3, 4, 5, 6},
      {3, 2, 1, 6, 5, 4},
      {6, 5, 4, 3, 2, 1},
      {4, 5, 6, 1, 2, 3},
      {1, 4, 2, 5, 3, 6},
      {4, 1, 5, 2, 6, 3},
      {6, 3, 5, 2, 4, 1},
      {3, 6, 2, 5, 1, 4},
  };
  for (std::uint16_t o = 1; o <= 8; ++o) {
    const Image out = image_codec::detail::apply_orientation(src, o);
    EXPECT_EQ(out.pixels, expected[o]) << o;
    EXPECT_EQ(out.width, o >= 5 ? 2u : 3u) << o;
  }
}

TEST(DecodeJpeg, ScalesWhileDecodingButNeverBelowTheAskedSize) {
  const Bytes file = qt_file(quadrants(2000, 1000), "jpeg");
  struct Row {
    std::uint32_t fit_within, width, height;
  };
  // The reduction is the largest that keeps the longest side at or above fit_within: for 300, an
  // eighth would give 250, so a quarter gives 500; for 250, an eighth is exactly 250; for 1999,
  // half would be too small, so the full size is kept, and 0 means no scaling.
  const Row rows[] = {{0, 2000, 1000}, {300, 500, 250}, {250, 250, 125}, {1999, 2000, 1000}, {5000, 2000, 1000}};
  for (const Row& r : rows) {
    auto image = image_codec::decode(file, {.fit_within = r.fit_within});
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, r.width) << r.fit_within;
    EXPECT_EQ(image->height, r.height) << r.fit_within;
    // Red, green, blue and white stay in their own corners at every scale.
    EXPECT_EQ(corners(*image), (std::array<int, 4>{0, 1, 2, 3})) << r.fit_within;
  }
}

TEST(DecodeJpeg, GreyAndAdobeCmyk) {
  // The grey is flat at 100, so JPEG's loss is allowed 2 levels, and red must equal blue.
  Image grey = pattern(40, 24, Channels::Grey8);
  for (auto& v : grey.pixels) v = 100;
  const Image rgba = decoded(qt_file(grey, "jpeg"));
  ASSERT_EQ(rgba.width, 40u);
  EXPECT_NEAR(rgba.pixels[0], 100, 2);
  EXPECT_EQ(rgba.pixels[0], rgba.pixels[2]) << "grey stays grey";
  EXPECT_EQ(rgba.pixels[3], 255);

  const Image cmyk = decoded(adobe_cmyk_jpeg(), Channels::Rgb8);
  ASSERT_EQ(cmyk.width, 16u);
  // The picture is 16 pixels wide: the left edge must come out near pure red, and the right edge
  // high in blue and low in red.
  const std::uint8_t* left = &cmyk.pixels[0];
  const std::uint8_t* right = &cmyk.pixels[15 * 3];
  EXPECT_GT(left[0], 240);
  EXPECT_LT(left[1], 15);
  EXPECT_LT(left[2], 15);
  EXPECT_LT(right[0], 15);
  EXPECT_GT(right[2], 240);
}

TEST(DecodeTiff, WhatQtWrites) {
  for (Channels c : {Channels::Grey8, Channels::Rgb8}) {
    const Image image = pattern(37, 11, c);
    const Bytes file = qt_file(image, "tiff");
    // The file is empty when Qt cannot write TIFF.
    ASSERT_FALSE(file.empty()) << "Qt's TIFF plugin is missing";
    EXPECT_TRUE(decoded(file, c) == image) << int(c);
  }
  // Qt stores alpha premultiplied; the decoded pixel is straight again.
  Image rgba = image_codec::to_rgba(pattern(5, 4, Channels::Rgb8));
  const std::uint8_t translucent[4] = {200, 100, 50, 128};
  // Pixel 7 of the 5 × 4 image is row 1, column 2.
  std::memcpy(&rgba.pixels[4 * 7], translucent, 4);
  const Image back = decoded(qt_file(rgba, "tiff"));
  ASSERT_EQ(back.pixels.size(), rgba.pixels.size());
  // At alpha 128, premultiplying and undoing it loses precision, so each channel is allowed 2
  // levels.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(back.pixels[4 * 7 + k], translucent[k], 2) << k;
  EXPECT_EQ(back.pixels[0], rgba.pixels[0]);
  EXPECT_EQ(back.pixels[3], 255);
}

// A string literal with its embedded zero bytes.
template <std::size_t N>
std::string raw(const char (&s)[N]) {
  // N − 1 drops only the terminating zero and keeps the embedded zero bytes, which a string built
  // from a plain const char* would stop at.
  return std::string(s, N - 1);
}

TEST(DecodePnm, EveryKind) {
  struct Row {
    const char* name;
    std::string file;
    Channels channels;
    std::vector<std::uint8_t> expected;
  };
  // In P1 and P4, 1 is black (0) and 0 is white (255); P4 rows are padded to whole bytes, so 9
  // pixels take 2 bytes per row; maximum values of 15 and 65535 are scaled to 255, so 0x8000
  // becomes 128.
  const Row rows[] = {
      {"P1, bits with and without spaces", "P1\n# comment\n3 2\n1 0 1\n010", Channels::Grey8, {0, 255, 0, 255, 0, 255}},
      {"P2, maximum 15", "P2 2 1 15 0 15", Channels::Grey8, {0, 255}},
      {"P3", "P3\n1 1\n255\n10 20 30\n", Channels::Rgb8, {10, 20, 30}},
      {"P4, rows padded to a byte",
       raw("P4\n9 2\n\xff\x80\x00\x7f"),
       Channels::Grey8,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"P5", raw("P5 2 1 255\n\x00\xc8"), Channels::Grey8, {0, 200}},
      {"P5, 16 bits big-endian", raw("P5 2 1 65535\n\xff\xff\x80\x00"), Channels::Grey8, {255, 128}},
      {"P6 to grey", raw("P6 1 1 255\n\xff\xff\xff"), Channels::Grey8, {255}},
      {"P6 to RGBA", raw("P6 1 1 255\n\x01\x02\x03"), Channels::Rgba8, {1, 2, 3, 255}},
  };
  for (const Row& r : rows) {
    auto image = image_codec::decode(bytes(r.file), {.channels = r.channels});
    ASSERT_TRUE(image) << r.name << ": " << image.error();
    EXPECT_EQ(image->pixels, r.expected) << r.name;
  }
}

TEST(Decode, ASixHundredDpiColourPage) {
  // 4960 × 7016 RGBA is 139 MB, over Qt's default allocation limit.
  const Image page = noisy_page(4960, 7016);
  // The page is encoded to PNG and decoded back by this codec alone, so Qt's allocation limit
  // plays no part.
  const Bytes file = png(page);
  auto rgba = image_codec::decode(file);
  ASSERT_TRUE(rgba) << rgba.error();
  EXPECT_EQ(rgba->width, 4960u);
  EXPECT_EQ(rgba->height, 7016u);
  EXPECT_EQ(rgba->pixels.size(), std::size_t{4960} * 7016 * 4);
  // The last RGBA pixel of the decoded page must match the last RGB pixel of the source, which
  // starts 2 bytes before its final byte.
  EXPECT_EQ(0, std::memcmp(&rgba->pixels[(std::size_t{7015} * 4960 + 4959) * 4], &page.pixels.back() - 2, 3));
}

}  // namespace
