// libtiff holds the group 4 encoder; it writes a TIFF file, so one is made
// in memory with the whole image as one strip, and that strip, which is the
// bare encoded data, is taken from it. Messages go to handlers of this call
// (libtiff's per-file options), never to the process-wide ones.
#include "pdf/fax.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>

namespace pdf {
namespace {

// The TIFF file as libtiff writes it, with its own position.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  std::uint64_t at = 0;
  bool out_of_memory = false;
};

MemoryFile& file_of(thandle_t h) { return *static_cast<MemoryFile*>(h); }

tmsize_t write(thandle_t h, void* data, tmsize_t n) {
  MemoryFile& f = file_of(h);
  if (n <= 0) return 0;
  const auto count = static_cast<std::size_t>(n);
  try {
    if (f.bytes.size() < f.at + count) f.bytes.resize(f.at + count);
  } catch (const std::bad_alloc&) {
    f.out_of_memory = true;
    return -1;
  }
  std::memcpy(f.bytes.data() + f.at, data, count);
  f.at += count;
  return n;
}

tmsize_t read(thandle_t h, void* data, tmsize_t n) {
  MemoryFile& f = file_of(h);
  if (n <= 0 || f.at >= f.bytes.size()) return 0;
  const auto count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), f.bytes.size() - f.at);
  std::memcpy(data, f.bytes.data() + f.at, static_cast<std::size_t>(count));
  f.at += count;
  return static_cast<tmsize_t>(count);
}

toff_t seek(thandle_t h, toff_t offset, int whence) {
  MemoryFile& f = file_of(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = f.at;
  if (whence == SEEK_END) base = f.bytes.size();
  f.at = base + offset;
  return f.at;
}

int close(thandle_t) { return 0; }
toff_t size(thandle_t h) { return file_of(h).bytes.size(); }
int no_map(thandle_t, void**, toff_t*) { return 0; }
void no_unmap(thandle_t, void*, toff_t) {}

int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
struct TiffDeleter {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

bool encode_group4(std::span<const std::uint8_t> packed, std::uint32_t width, std::uint32_t height,
                   std::vector<std::uint8_t>& out) {
  out.clear();
  const std::size_t row = (std::size_t{width} + 7) / 8;
  if (width == 0 || height == 0 || packed.size() != row * height) return false;
  MemoryFile file;
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options{TIFFOpenOptionsAlloc()};
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
  {
    std::unique_ptr<TIFF, TiffDeleter> tiff{
        TIFFClientOpenExt("memory", "w", &file, read, write, seek, close, size, no_map, no_unmap, options.get())};
    if (!tiff) {
      if (file.out_of_memory) throw std::bad_alloc();
      return false;
    }
    TIFF* t = tiff.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // Runs of clear bits are coded as white.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
    // libtiff's strip size is a tmsize_t: the data is handed over as one
    // strip, never touched.
    const auto strip = static_cast<tmsize_t>(row * height);
    if (TIFFWriteEncodedStrip(t, 0, const_cast<std::uint8_t*>(packed.data()), strip) < 0) {
      if (file.out_of_memory) throw std::bad_alloc();
      return false;
    }
    int failed = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(t, 0, &failed);
    const std::uint64_t length = TIFFGetStrileByteCountWithErr(t, 0, &failed);
    if (failed || offset > file.bytes.size() || length > file.bytes.size() - offset) return false;
    out.assign(file.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               file.bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  if (file.out_of_memory) {
    out.clear();
    throw std::bad_alloc();
  }
  return !out.empty();
}

}  // namespace pdf
