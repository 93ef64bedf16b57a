#include "busy_workers.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "image_codec/decode.h"
#include "image_codec/png.h"

namespace gallery {

namespace {

// A scan-like A4 page at 100 dpi: grey paper with noise, which compresses
// poorly, so each round spends its time inside the encoder (and its helper
// threads) and the decoder.
image_codec::Image noisy_page() {
  image_codec::Image page{827, 1169, image_codec::Channels::Rgb8, std::vector<std::uint8_t>(827 * 1169 * 3)};
  std::minstd_rand noise(7);
  for (auto& sample : page.pixels) sample = static_cast<std::uint8_t>(200 + noise() % 40);
  return page;
}

}  // namespace

void start_codec_workers(int count) {
  static std::atomic<int> through_once{0};
  for (int i = 0; i < count; ++i) {
    std::thread([count] {
      image_codec::Image page = noisy_page();
      bool reported = false;
      for (;;) {
        const auto png = image_codec::encode_png(page);
        if (png) {
          if (auto back = image_codec::decode(*png, {.channels = image_codec::Channels::Rgb8})) page = std::move(*back);
        }
        if (!reported && ++through_once == count) {
          std::printf("busy\n");
          std::fflush(stdout);
        }
        reported = true;
      }
    }).detach();
  }
}

}  // namespace gallery
