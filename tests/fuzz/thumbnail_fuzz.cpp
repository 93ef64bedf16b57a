// libFuzzer target: any bytes saved as a file go through the preview
// worker's two calls, the category and the picture, exactly as the print
// screen makes them. Nothing may crash, hang or read out of bounds, and a
// picture that comes back must be as large as it says.
#include <unistd.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "thumbnail/types.h"

namespace {

std::string file_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Text pages need a font database; never freed, like the program's own.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(*argc, *argv);
  const char* tmp = std::getenv("TMPDIR");
  file_path = std::string(tmp ? tmp : "/tmp") + "/thumbnail-fuzz-" + std::to_string(getpid());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(file_path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  const auto category = thumbnail::detail::category_of(file_path);
  const auto outcome = thumbnail::detail::make_preview(file_path, category, 720);
  if (outcome.ok()) {
    const auto& image = outcome.image;
    if (image.width == 0 || image.height == 0 || image.width > 720 || image.height > 720 || !image.rgba ||
        image.rgba->size() != std::size_t{image.width} * image.height * 4) {
      std::abort();
    }
  }
  return 0;
}
