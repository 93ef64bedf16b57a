// Damaged and lying files: each fails cleanly, quickly and without
// allocating what its header claims. Its own executable, so that the peak
// memory measured here is this test's alone.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <random>

#include "fixtures.h"
#include "image_codec/decode.h"
#include "image_codec/png.h"

namespace {

using namespace codec_test;
using image_codec::Channels;

// This is the peak resident size of the process, in kibibytes on Linux; because it is a peak it
// never falls, so a difference from a baseline shows only growth beyond every earlier peak.
long peak_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Joins two byte buffers, so that a header written as text can be followed by raw bytes.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes cut(const Bytes& file, std::size_t length) {
  // The length is clamped to the file's size, so a cut point past the end yields the whole file
  // instead of reading out of range.
  return Bytes(file.begin(), file.begin() + std::min(length, file.size()));
}

Bytes random_bytes(std::size_t n, unsigned seed, const Bytes& prefix = {}) {
  // A fixed seed makes each row the same on every run; the prefix is kept whole and filled up to n
  // bytes, so a prefix longer than n stays as it is.
  std::mt19937 rng(seed);
  Bytes out = prefix;
  while (out.size() < n) out.push_back(static_cast<std::uint8_t>(rng()));
  return out;
}

// A baseline JPEG with its frame header's height and width replaced.
Bytes jpeg_claiming(Bytes jpeg, std::uint16_t w, std::uint16_t h) {
  // This finds the first SOF0 marker (0xFF 0xC0), and the i + 9 bound keeps the writes at i + 5 to
  // i + 8 inside the buffer; if no marker is found, the file is returned unchanged.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
      // In the frame header, height comes before width, and each is big-endian.
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8), jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8), jpeg[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  }
  return jpeg;
}

// A little-endian TIFF directory of 8-bit grey, one strip, with the given size.
Bytes tiff_claiming(std::uint32_t w, std::uint32_t h) {
  // The file starts with a little-endian TIFF header whose first directory is at offset 8.
  Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Each entry is a tag, a type (3 for short, 4 for long) and a value: width, height, bits per
  // sample, compression, photometric interpretation, strip offset 200, samples per pixel, rows per
  // strip and the strip byte count, w * h.
  const std::uint32_t entries[][3] = {{256, 4, w},   {257, 4, h}, {258, 3, 8}, {259, 3, 1},    {262, 3, 1},
                                      {273, 4, 200}, {277, 3, 1}, {278, 4, h}, {279, 4, w * h}};
  put(std::size(entries), 2);
  // Each entry has a count of 1, and the final zero offset ends the chain of directories.
  for (const auto& e : entries) put(e[0], 2), put(e[1], 2), put(1, 4), put(e[2], 4);
  put(0, 4);
  // The padding with 0x80 leaves 100 bytes at the strip offset, far less than any of the claimed
  // sizes.
  out.resize(300, 0x80);
  return out;
}

TEST(BadInput, FailsCleanlyQuicklyAndSmall) {
  // Valid files to damage, made before the memory baseline is taken.
  const image_codec::Image page = noisy_page(600, 400);
  const Bytes png = *image_codec::encode_png(page);
  const Bytes jpeg = qt_file(quadrants(600, 400), "jpeg");
  const Bytes tiff = qt_file(page, "tiff");
  ASSERT_FALSE(jpeg.empty());
  ASSERT_FALSE(tiff.empty());

  struct Row {
    std::string name;
    Bytes data;
  };
  std::vector<Row> rows = {
      {"empty", {}},
      {"PNG header claiming 100000 x 100000", png_header(100000, 100000, random_bytes(200, 1))},
      {"PNG header claiming 7000 x 7000 over a few bytes", png_header(7000, 7000, random_bytes(300, 2))},
      {"PNG header claiming 0 x 10", png_header(0, 10)},
      {"JPEG frame claiming 65000 x 65000", jpeg_claiming(jpeg, 65000, 65000)},
      {"JPEG frame claiming 7000 x 7000", jpeg_claiming(jpeg, 7000, 7000)},
      {"TIFF claiming 100000 x 100000", tiff_claiming(100000, 100000)},
      {"TIFF claiming 7000 x 7000", tiff_claiming(7000, 7000)},
      {"PNM claiming 100000 x 100000", bytes("P6 100000 100000 255\n") + random_bytes(100, 3)},
      {"PNM claiming 7000 x 7000", bytes("P5 7000 7000 255\n") + random_bytes(100, 4)},
      {"ASCII PNM claiming 7000 x 7000", bytes("P2 7000 7000 255\n1 2 3")},
      {"PNM with a sample over its maximum", bytes("P2 2 1 15 3 16")},
      {"PNM with a width too long for 32 bits", bytes("P5 99999999999 1 255\n\x01")},
  };
  // A cut at 8 keeps only the PNG signature, and a cut at 33 keeps the signature plus the 25-byte
  // IHDR chunk.
  for (const std::size_t at : {std::size_t{8}, std::size_t{33}, png.size() / 2, png.size() * 9 / 10})
    rows.push_back({"PNG cut at " + std::to_string(at), cut(png, at)});
  for (const std::size_t at : {std::size_t{3}, std::size_t{200}, jpeg.size() / 2, jpeg.size() * 9 / 10})
    rows.push_back({"JPEG cut at " + std::to_string(at), cut(jpeg, at)});
  for (const std::size_t at : {std::size_t{8}, tiff.size() / 2})
    rows.push_back({"TIFF cut at " + std::to_string(at), cut(tiff, at)});
  for (unsigned seed = 0; seed < 4; ++seed) {
    rows.push_back({"random bytes " + std::to_string(seed), random_bytes(4096, seed)});
    rows.push_back({"random after a PNG signature", random_bytes(4096, seed, cut(png, 8))});
    rows.push_back({"random after a PNG header", random_bytes(4096, seed, cut(png, 33))});
    rows.push_back({"random after JPEG's start", random_bytes(4096, seed, {0xff, 0xd8, 0xff})});
    // The first 600 bytes of the real JPEG are kept, then random bytes fill the rest up to the
    // real file's length.
    rows.push_back({"random after a JPEG's tables", random_bytes(jpeg.size(), seed, cut(jpeg, 600))});
    rows.push_back({"random after a TIFF header", random_bytes(4096, seed, {'I', 'I', 42, 0, 8, 0, 0, 0})});
    rows.push_back({"random after a PNM header", random_bytes(4096, seed, bytes("P6 100 100 255\n"))});
  }

  // The baseline is taken after every input is built, so only decoding can raise the peak; later
  // growth must stay under 64 MiB, which is 64 * 1024 in peak_kib's units.
  const long baseline = peak_kib();
  for (const Row& r : rows) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = image_codec::decode(r.data);
    const auto took = std::chrono::steady_clock::now() - start;
    // If a row decodes when it should not, the message prints the size it decoded to.
    EXPECT_FALSE(result) << r.name << " decoded as " << result->width << " x " << result->height;
    if (!result) {
      EXPECT_FALSE(result.error().empty()) << r.name;
    }
    // Two seconds per file catches a decoder that loops over a claimed size instead of the bytes
    // it was given.
    EXPECT_LT(took, std::chrono::seconds(2)) << r.name;
  }
  // The lying headers together claim far more than a gigabyte; none of it
  // may be allocated and touched.
  EXPECT_LT(peak_kib() - baseline, 64 * 1024) << "peak grew by " << (peak_kib() - baseline) / 1024 << " MiB";
}

TEST(BadInput, OnePixelImagesAreFine) {
  const image_codec::Image one{1, 1, Channels::Rgb8, {10, 200, 30}};
  // The last file is a plain P1 bitmap with the single bit 1.
  const Bytes files[] = {*image_codec::encode_png(one), qt_file(one, "jpeg"), qt_file(one, "tiff"),
                         bytes("P6 1 1 255\n") + Bytes{10, 200, 30}, bytes("P1 1 1 1")};
  for (const Bytes& file : files) {
    const auto image = image_codec::decode(file);
    ASSERT_TRUE(image) << file.size() << ": " << image.error();
    EXPECT_EQ(image->width, 1u);
    EXPECT_EQ(image->height, 1u);
    // Four bytes, because decoding with the default options gives one RGBA pixel.
    EXPECT_EQ(image->pixels.size(), 4u);
  }
}

TEST(BadInput, ALimitBelowThePageRefusesIt) {
  const Bytes file = *image_codec::encode_png(noisy_page(300, 200));
  // 300 × 200 is exactly 60000 pixels, so a limit equal to that passes and a limit one pixel lower
  // refuses the file.
  EXPECT_TRUE(image_codec::decode(file, {.max_pixels = 60000}));
  const auto refused = image_codec::decode(file, {.max_pixels = 59999});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("too large"), std::string::npos) << refused.error();
}

}  // namespace
