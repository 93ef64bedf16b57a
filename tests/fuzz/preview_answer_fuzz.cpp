// libFuzzer target: any bytes as the preview helper's answer. Nothing may
// crash or read out of bounds, and a picture read must be within the size
// asked for and exactly as large as it says.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "thumbnail/preview_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> answer(data, size);
  constexpr std::uint32_t kSize = 64;
  const auto outcome = thumbnail::preview_answer::parse(answer, kSize);
  if (outcome.ok()) {
    const auto& image = outcome.image;
    if (image.width == 0 || image.height == 0 || image.width > kSize || image.height > kSize) std::abort();
    if (!image.rgba || image.rgba->size() != std::size_t{image.width} * image.height * 4) std::abort();
    if (thumbnail::preview_answer::encode(image).size() != size) std::abort();
  }
  return 0;
}
