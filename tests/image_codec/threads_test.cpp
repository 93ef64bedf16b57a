// Decoding and encoding on several threads at once, each call also
// compressing on helper threads of its own; run under the thread sanitizer.
#include <gtest/gtest.h>

#include <thread>

#include "fixtures.h"
#include "image_codec/decode.h"
#include "image_codec/png.h"

namespace {

using namespace codec_test;

TEST(Threads, ConcurrentDecodeAndEncodeGiveTheSerialResults) {
  const image_codec::Image page = noisy_page(700, 600);
  const Bytes png = *image_codec::encode_png(page);
  const Bytes jpeg = qt_file(quadrants(300, 200), "jpeg");
  const Bytes tiff = qt_file(page, "tiff");
  const image_codec::Image jpeg_pixels = *image_codec::decode(jpeg);

  constexpr int kThreads = 4;
  int failures[kThreads] = {};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < 3; ++round) {
          const auto from_png = image_codec::decode(png, {.channels = image_codec::Channels::Rgb8});
          const auto from_jpeg = image_codec::decode(jpeg);
          const auto from_tiff = image_codec::decode(tiff, {.channels = image_codec::Channels::Rgb8});
          const auto again = image_codec::encode_png(page, {.threads = 2});
          if (!from_png || *from_png != page) ++failures[t];
          if (!from_jpeg || *from_jpeg != jpeg_pixels) ++failures[t];
          if (!from_tiff || *from_tiff != page) ++failures[t];
          if (!again || *again != png) ++failures[t];
          // A failure on one thread must not disturb the others.
          if (image_codec::decode(Bytes(png.begin(), png.begin() + png.size() / 2))) ++failures[t];
          if (image_codec::decode(Bytes(tiff.begin(), tiff.begin() + 40))) ++failures[t];
        }
      });
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
