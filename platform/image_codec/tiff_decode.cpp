// TIFF through libtiff, reading from memory: the first page, in whatever
// layout (bilevel fax, grey, palette, RGB, CMYK, YCbCr, JPEG or deflate
// inside) libtiff's RGBA reader turns into 8-bit RGBA.
//
// Messages go to handlers of this call's own (libtiff's per-file options),
// never to the process-wide ones, so calls on several threads neither
// print nor see each other's errors. libtiff's own allocations are capped
// as well, since a header can claim huge strips.
#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "image_codec/core.h"

namespace image_codec::detail {
namespace {

struct Source {
  std::span<const std::uint8_t> data;
  std::uint64_t at = 0;
  std::string error;
};

Source& source(thandle_t h) { return *static_cast<Source*>(h); }

tmsize_t read(thandle_t h, void* out, tmsize_t n) {
  Source& s = source(h);
  if (n <= 0 || s.at >= s.data.size()) return 0;
  const auto count =
      static_cast<tmsize_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), s.data.size() - s.at));
  std::memcpy(out, s.data.data() + s.at, static_cast<std::size_t>(count));
  s.at += static_cast<std::uint64_t>(count);
  return count;
}

tmsize_t refuse_write(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek(thandle_t h, toff_t offset, int whence) {
  Source& s = source(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = s.at;
  if (whence == SEEK_END) base = s.data.size();
  // Past the end is allowed, as for a file; reads there return nothing.
  s.at = base + offset;
  return s.at;
}

int close(thandle_t) { return 0; }
toff_t size(thandle_t h) { return source(h).data.size(); }

int map(thandle_t h, void** base, toff_t* length) {
  Source& s = source(h);
  *base = const_cast<std::uint8_t*>(s.data.data());  // libtiff only reads a read-only mapping
  *length = s.data.size();
  return 1;
}
void unmap(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto& s = *static_cast<Source*>(user);
  if (s.error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    s.error = module != nullptr ? std::string(module) + ": " + text : text;
  }
  return 1;  // handled: the process-wide handler stays quiet
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Every strip or tile must lie inside the file, and uncompressed data must
// be all there: checked before the pixels are allocated, since libtiff
// finds out only while reading into them.
std::string check_data_in_file(TIFF* tiff, std::uint64_t file_size) {
  const std::uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    int failed = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
    const std::uint64_t length = TIFFGetStrileByteCountWithErr(tiff, i, &failed);
    if (failed || offset > file_size || length > file_size - offset) return "image data lies outside the file";
    total += length;
  }
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  const std::uint64_t needed = TIFFIsTiled(tiff) ? TIFFTileSize64(tiff) * count : TIFFScanlineSize64(tiff) * [&] {
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    return std::uint64_t{height};
  }();
  if (compression == COMPRESSION_NONE && total < needed) return "the file is too short for the size its header claims";
  return {};
}

// libtiff's RGBA reader hands back alpha premultiplied whatever the file
// held; images here carry it straight, as PNG does.
void unpremultiply(Image& image) {
  std::uint8_t* p = image.pixels.data();
  for (std::size_t i = 0, n = std::size_t{image.width} * image.height; i < n; ++i, p += 4) {
    const unsigned a = p[3];
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a));
  }
}

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffDeleter {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

Decoded decode_tiff(std::span<const std::uint8_t> data, const DecodeOptions& options) {
  Source src{data, 0, {}};
  const auto failure = [&](std::string_view what) {
    return Decoded::failure("TIFF: " + (src.error.empty() ? std::string(what) : src.error));
  };
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> open_options{TIFFOpenOptionsAlloc()};
  if (!open_options) return failure("out of memory");
  TIFFOpenOptionsSetErrorHandlerExtR(open_options.get(), on_error, &src);
  TIFFOpenOptionsSetWarningHandlerExtR(open_options.get(), on_warning, &src);
  // Room for one strip as large as the largest image allowed, at 16 bits and four samples.
  const std::uint64_t cap = std::min<std::uint64_t>(options.max_pixels, std::uint64_t{1} << 37) * 8;
  TIFFOpenOptionsSetMaxSingleMemAlloc(open_options.get(), static_cast<tmsize_t>(cap));

  std::unique_ptr<TIFF, TiffDeleter> tiff{
      TIFFClientOpenExt("memory", "r", &src, read, refuse_write, seek, close, size, map, unmap, open_options.get())};
  if (!tiff) return failure("not a readable TIFF file");
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  if (std::string error = check_size(width, height, options); !error.empty()) return failure(error);
  char why[1024] = {};
  if (!TIFFRGBAImageOK(tiff.get(), why)) return failure(why);
  if (std::string error = check_data_in_file(tiff.get(), data.size()); !error.empty()) return failure(error);

  Image image{width, height, Channels::Rgba8, {}};
  image.pixels.resize(image.expected_size());
  // The raster is one 32-bit word per pixel, red in the low byte: R, G, B, A
  // in memory on a little-endian machine.
  auto* raster = reinterpret_cast<std::uint32_t*>(image.pixels.data());
  if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster, ORIENTATION_TOPLEFT, 1))
    return failure("the image data could not be read");
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
      const std::uint32_t v = raster[i];
      std::uint8_t* p = image.pixels.data() + i * 4;
      p[0] = static_cast<std::uint8_t>(TIFFGetR(v));
      p[1] = static_cast<std::uint8_t>(TIFFGetG(v));
      p[2] = static_cast<std::uint8_t>(TIFFGetB(v));
      p[3] = static_cast<std::uint8_t>(TIFFGetA(v));
    }
  }
  std::uint16_t extra_count = 0;
  const std::uint16_t* extra_kinds = nullptr;
  if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds) && extra_count > 0)
    unpremultiply(image);
  if (options.channels != Channels::Rgba8) return convert(image, options.channels);
  return image;
}

}  // namespace image_codec::detail
