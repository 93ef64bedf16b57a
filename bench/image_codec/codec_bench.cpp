// PNG encoding and image decoding of an A4 colour page as a scanner delivers
// it (grey recycled paper, dark text strokes, sensor noise) at 300 dpi
// (2480 × 3508) and 600 dpi (4960 × 7016), with Qt's QImage, libpng 1.6,
// libspng 0.7 and this program's codec side by side in one run. Each figure
// is the median of several runs: wall time, CPU time of the process (all
// threads) and the output size.
//
//   image_codec_bench [--runs N] [--only 300|600]
#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "image_codec/decode.h"
#include "image_codec/png.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The page as tightly packed 8-bit RGB: each row is width × 3 bytes with no padding, so pixel (x,
// y) starts at byte (y × width + x) × 3. Every encoder below and rgba_of read this layout
// directly.
struct Page {
  std::uint32_t width, height;
  Bytes rgb;
};

// Deterministic: the same page on every run and machine.
Page scan_like_page(std::uint32_t width, std::uint32_t height) {
  // The byte count is computed in size_t, so the product cannot wrap in 32 bits; at 600 dpi it is
  // 4960 × 7016 × 3 = 104,382,080 bytes.
  Page page{width, height, Bytes(std::size_t{width} * height * 3)};
  // A fixed nonzero seed for the xorshift generator below. Xorshift would stay at zero forever if
  // started from zero.
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  // A 64-bit xorshift with shifts 13, 7 and 17. Each call advances the shared state, and three
  // calls are made per pixel in row-major order, so the pixel order alone fixes every noise value.
  const auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Integer division: a width of 2480 gives 1 and 4960 gives 2, so the geometry below grows with
  // the resolution.
  const std::uint32_t scale = width / 2480;  // 1 at 300 dpi, 2 at 600
  // At 300 dpi this gives a 240 px margin on every side, a 60-row line pitch and 35 inked rows per
  // line, leaving 25 blank rows between lines. At 600 dpi every figure doubles.
  const std::uint32_t margin = 240 * scale, line = 60 * scale, glyph = 35 * scale;
  for (std::uint32_t y = 0; y < height; ++y) {
    // The unsigned y − margin is only evaluated once y > margin has held, through
    // short-circuiting. At 300 dpi, y = 300 gives (300 − 240) % 60 = 0 < 35, so the row is in a
    // band; y = 280 gives 40, so it is not.
    const bool text_band = y > margin && y < height - margin && (y - margin) % line < glyph;
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &page.rgb[(std::size_t{y} * width + x) * 3];
      // Strokes: 5-pixel-wide columns switched on in a pseudo-random pattern
      // that changes per word, much like letters.
      const bool ink = text_band && x > margin && x < width - margin &&
                       (((x / (5 * scale)) * 2654435761u ^ ((y - margin) / line) * 40503u ^ (y / (5 * scale))) % 7) < 2;
      // Ink is a neutral dark grey on all three channels. Paper is slightly warm, with red above
      // green above blue.
      const int base[3] = {ink ? 45 : 232, ink ? 45 : 229, ink ? 45 : 221};
      for (int c = 0; c < 3; ++c) {
        // One fresh 64-bit draw per channel, so the noise in the three channels is independent.
        const std::uint64_t r = next();
        // Sum of four uniform bytes: a bell curve of standard deviation ~3.
        const int noise =
            static_cast<int>(((r & 0xff) + (r >> 8 & 0xff) + (r >> 16 & 0xff) + (r >> 24 & 0xff)) / 49) - 10;
        // The four bytes sum to 0..1020; dividing by 49 gives 0..20, and subtracting 10 gives
        // −10..+10. With bases 45 and 221..232, results stay within 35..242, so the clamp only
        // matters if the bases change.
        p[c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise, 0, 255));
      }
    }
  }
  return page;
}

// Copies the page into RGBA with alpha set to 255, for the "ours from RGBA" encode row and the
// RGBA input that our_png is made from.
Bytes rgba_of(const Page& page) {
  Bytes out(std::size_t{page.width} * page.height * 4);
  // i walks the RGB source in steps of 3 and j walks the destination in steps of 4. Both reach
  // their ends together, because out holds exactly width × height × 4 bytes.
  for (std::size_t i = 0, j = 0; i < page.rgb.size(); i += 3, j += 4) {
    std::memcpy(&out[j], &page.rgb[i], 3);
    out[j + 3] = 255;
  }
  return out;
}

// ---- QImage -----------------------------------------------------------------

// Qt's default PNG settings; `format` "jpeg" makes the JPEG input.
Bytes qt_encode(const Page& page, const char* format = "png", int quality = -1) {
  // The QImage wraps the page's own buffer as Format_RGB888, with a stride of width × 3, since the
  // rows carry no padding. The page must outlive the writer call.
  const QImage view(page.rgb.data(), static_cast<int>(page.width), static_cast<int>(page.height),
                    static_cast<qsizetype>(page.width) * 3, QImage::Format_RGB888);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // The writer picks its plugin by format name. setQuality(-1) leaves the plugin's default, and
  // the JPEG input passes 90.
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  // A failed write returns no bytes, which row prints as "failed".
  if (!writer.write(view)) return {};
  return Bytes(data.begin(), data.end());
}

Bytes qt_decode(const Bytes& file) {
  // fromData detects the format from the bytes. A null image covers any decode failure, including
  // a refusal under QImageReader's allocation limit.
  QImage image = QImage::fromData(file.data(), static_cast<int>(file.size()));
  if (image.isNull()) return {};
  // Converting to RGBA8888 makes the output comparable with the other decoders. At 4 bytes per
  // pixel the rows have no padding, so sizeInBytes is exactly width × height × 4.
  image.convertTo(QImage::Format_RGBA8888);
  return Bytes(image.constBits(), image.constBits() + image.sizeInBytes());
}

// ---- libpng -----------------------------------------------------------------

Bytes libpng_encode(const Page& page) {
  // Filled by the write callback below. Its final size is the PNG's size.
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by longjmp to this point. The structures are freed and an empty result
  // marks the failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // Appends each block libpng emits to out through the io pointer. No flush function is given.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  // 8-bit RGB, not interlaced, with libpng's default compression and filter method. Level and
  // filter choice stay at libpng's defaults.
  png_set_IHDR(png, info, page.width, page.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Rows are handed over one at a time, as pointers into the packed page. The const_cast exists
  // only because png_write_row's signature takes a non-const pointer.
  for (std::uint32_t y = 0; y < page.height; ++y)
    png_write_row(png, const_cast<png_bytep>(&page.rgb[std::size_t{y} * page.width * 3]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A read cursor for the libpng callback: file is the whole PNG, and at counts the bytes already
// given to libpng.
struct Reader {
  const Bytes* file;
  std::size_t at;
};

Bytes libpng_decode(const Bytes& file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  Reader reader{&file, 0};
  // Reached by longjmp from any libpng error, including the "truncated" error raised by the
  // callback.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    // A request past the end of the input raises png_error, which jumps back to the setjmp above,
    // so a short file yields an empty result instead of an out-of-bounds read.
    if (r->at + n > r->file->size()) png_error(p, "truncated");
    std::memcpy(data, r->file->data() + r->at, n);
    r->at += n;
  });
  // The header must be read first. The transforms after it expand palettes, low bit depths and
  // tRNS; reduce 16-bit to 8; turn grey into RGB; and append an opaque alpha. Any PNG therefore
  // comes out as RGBA8.
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  // png_read_update_info applies the transforms to info. Only after it do the dimensions and row
  // layout describe the RGBA output.
  png_read_update_info(png, info);
  const std::uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // One buffer of w × h × 4 bytes, with a row pointer into it for each line, so png_read_image
  // writes straight into out.
  out.resize(std::size_t{w} * h * 4);
  std::vector<png_bytep> rows(h);
  for (std::uint32_t y = 0; y < h; ++y) rows[y] = &out[std::size_t{y} * w * 4];
  png_read_image(png, rows.data());
  // Consumes the chunks after the image data, so a file that breaks there also fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// ---- libspng ----------------------------------------------------------------

Bytes spng_encode(const Page& page, int level, int filters, int strategy = -1) {
  // With SPNG_ENCODE_TO_BUFFER the encoder keeps the PNG in memory, to be collected with
  // spng_get_png_buffer.
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  // A negative argument leaves that libspng option at its default. The "defaults" row passes −1
  // for both level and filters.
  if (level >= 0) spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, level);
  if (filters >= 0) spng_set_option(ctx, SPNG_FILTER_CHOICE, filters);
  if (strategy >= 0) spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, strategy);
  spng_ihdr ihdr{};
  ihdr.width = page.width;
  ihdr.height = page.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  spng_set_ihdr(ctx, &ihdr);
  Bytes out;
  // SPNG_ENCODE_FINALIZE finishes the file in the same call. spng_get_png_buffer hands the buffer
  // to the caller, hence the free after copying. A failed encode returns empty bytes.
  if (spng_encode_image(ctx, page.rgb.data(), page.rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
    size_t len = 0;
    int error = 0;
    auto* data = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &len, &error));
    if (data) out.assign(data, data + len);
    std::free(data);
  }
  spng_ctx_free(ctx);
  return out;
}

// spng_decoded_image_size sizes the RGBA8 output before decoding. Any failure leaves out empty,
// which row prints as "failed".
Bytes spng_decode(const Bytes& file) {
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, file.data(), file.size());
  std::size_t size = 0;
  Bytes out;
  if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    out.resize(size);
    if (spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) out.clear();
  }
  spng_ctx_free(ctx);
  return out;
}

// ---- our codec ---------------------------------------------------------------

Bytes ours_encode(const image_codec::Image& image, const image_codec::PngOptions& options) {
  // encode_png's result is tested before moving out of it. An empty one becomes empty bytes.
  auto png = image_codec::encode_png(image, options);
  return png ? std::move(*png) : Bytes{};
}

// fit_within is passed through unchanged. The JPEG rows call this with 0 for the full-size decode
// and with 720 for the scaled one.
Bytes ours_decode(const Bytes& file, std::uint32_t fit_within = 0) {
  auto image = image_codec::decode(file, {.channels = image_codec::Channels::Rgba8, .fit_within = fit_within});
  return image ? std::move(image->pixels) : Bytes{};
}

// libdeflate on the whole filtered page on one thread: the fastest serial
// deflate there is here, to see what parallel zlib strips are up against.
Bytes libdeflate_encode(const Page& page, int level) {
  // n is the byte length of one RGB row. Each filtered row is n + 1 bytes, with the PNG
  // filter-type byte first.
  const std::size_t n = std::size_t{page.width} * 3;
  Bytes filtered(page.height * (n + 1));
  for (std::uint32_t y = 0; y < page.height; ++y) {
    // Row offsets are computed as size_t, because n is size_t and y is widened to match.
    std::uint8_t* o = &filtered[y * (n + 1)];
    const std::uint8_t* raw = &page.rgb[y * n];
    // Filter type 2, Up: each byte minus the byte directly above it, modulo 256, with 0 above the
    // first row. For example, 229 below 232 is stored as 253.
    o[0] = 2;  // up
    for (std::size_t i = 0; i < n; ++i) o[1 + i] = static_cast<std::uint8_t>(raw[i] - (y > 0 ? raw[i - n] : 0));
  }
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  // The buffer is first sized to libdeflate's worst-case bound, then shrunk to the length actually
  // written. A return of 0 signals failure and leaves empty bytes, reported as "failed".
  Bytes z(libdeflate_zlib_compress_bound(c, filtered.size()));
  z.resize(libdeflate_zlib_compress(c, filtered.data(), filtered.size(), z.data(), z.size()));
  libdeflate_free_compressor(c);
  return z;  // the IDAT payload; chunk framing adds microseconds
}

// ---- timing -----------------------------------------------------------------

double now_ms(clockid_t clock) {
  // Reads the given clock and converts seconds and nanoseconds into fractional milliseconds.
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Figure {
  double wall_ms, cpu_ms;
  std::size_t bytes;
};

// Runs op `runs` times. Each run is timed on the monotonic wall clock and on the process CPU
// clock, which sums all threads, so CPU above wall shows parallel work. The size kept is the last
// run's.
Figure measure(int runs, const std::function<Bytes()>& op) {
  std::vector<double> wall, cpu;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const double w0 = now_ms(CLOCK_MONOTONIC), c0 = now_ms(CLOCK_PROCESS_CPUTIME_ID);
    const Bytes out = op();
    wall.push_back(now_ms(CLOCK_MONOTONIC) - w0);
    cpu.push_back(now_ms(CLOCK_PROCESS_CPUTIME_ID) - c0);
    bytes = out.size();
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For an even count the element taken is the upper of the two middle values; with 4 runs it is
    // the third smallest. main keeps runs at 1 or more, so v is never empty.
    return v[v.size() / 2];
  };
  return {median(wall), median(cpu), bytes};
}

// Prints one Markdown table row. Zero bytes means the operation failed. Sizes are in decimal
// megabytes, so 2,500,000 bytes prints as 2.50.
void row(const char* page, const char* op, const std::string& who, const Figure& f) {
  if (f.bytes == 0) {
    std::printf("| %s | %s | %s | failed | | |\n", page, op, who.c_str());
  } else {
    std::printf("| %s | %s | %s | %.0f | %.0f | %.2f |\n", page, op, who.c_str(), f.wall_ms, f.cpu_ms, f.bytes / 1e6);
  }
  // Flushed after each row, so results appear as they come during long runs.
  std::fflush(stdout);
}

// Returns the first line of /proc/loadavg without its newline. It returns "?" if the file cannot
// be opened and an empty string if the read fails.
std::string loadavg() {
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  char text[128] = "?";
  if (f) {
    if (!std::fgets(text, sizeof text, f)) text[0] = 0;
    std::fclose(f);
  }
  std::string s(text);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Builds the page once, then times every encoder on it. After that it builds the decode inputs
// once, outside timing, and times every decoder on them.
void bench_page(const char* name, std::uint32_t width, std::uint32_t height, int runs) {
  using image_codec::PngFilter;
  const Page page = scan_like_page(width, height);
  const image_codec::Image rgb{width, height, image_codec::Channels::Rgb8, page.rgb};
  const image_codec::Image rgba{width, height, image_codec::Channels::Rgba8, rgba_of(page)};
  const auto enc = [&](const std::string& who, const std::function<Bytes()>& op) {
    row(name, "PNG encode", who, measure(runs, op));
  };
  enc("QImage (zlib 6, libpng's filters)", [&] { return qt_encode(page); });
  enc("libpng (defaults: zlib 6, adaptive filters)", [&] { return libpng_encode(page); });
  // With −1 for level and filters, libspng's own defaults apply.
  enc("libspng (defaults: zlib 6, adaptive filters)", [&] { return spng_encode(page, -1, -1); });
  enc("libspng (zlib 1, up filter)", [&] { return spng_encode(page, 1, SPNG_FILTER_CHOICE_UP); });
  // Z_RLE limits zlib's matching to runs of the previous byte, at level 6.
  enc("libspng (zlib runs only, up filter)", [&] { return spng_encode(page, 6, SPNG_FILTER_CHOICE_UP, Z_RLE); });
  enc("libdeflate 1, up, 1 thread (IDAT only)", [&] { return libdeflate_encode(page, 1); });
  using image_codec::PngMatching;
  struct Variant {
    const char* name;
    image_codec::PngOptions options;
  };
  // Fields a variant leaves out take PngOptions' defaults, so the last rows measure those
  // defaults.
  const Variant variants[] = {
      // The former scanner writer's settings: zlib 1, no filter, one stream.
      {"ours (zlib 1, no filter, 1 thread)",
       {.level = 1, .matching = PngMatching::Full, .filter = PngFilter::None, .threads = 1}},
      {"ours (zlib 1, up, 2 threads)",
       {.level = 1, .matching = PngMatching::Full, .filter = PngFilter::Up, .threads = 2}},
      {"ours (zlib 6, up, 2 threads)",
       {.level = 6, .matching = PngMatching::Full, .filter = PngFilter::Up, .threads = 2}},
      {"ours (Huffman only, up, 2 threads)", {.matching = PngMatching::None, .threads = 2}},
      {"ours (runs, paeth, 2 threads)", {.filter = PngFilter::Paeth, .threads = 2}},
      {"ours (runs, up, 1 thread)", {.threads = 1}},
      {"ours (defaults: runs, up, 2 threads)", {.threads = 2}},
  };
  // enc runs the lambda to completion before the loop advances, so capturing v by reference is
  // enough.
  for (const Variant& v : variants) enc(v.name, [&] { return ours_encode(rgb, v.options); });
  enc("ours from RGBA (defaults)", [&] { return ours_encode(rgba, {}); });

  // The decode inputs: libpng's PNG of the page, our own PNG from the RGBA image, and a quality-90
  // JPEG from Qt.
  const Bytes png = libpng_encode(page);
  const Bytes our_png = ours_encode(rgba, {});
  const Bytes jpeg = qt_encode(page, "jpeg", 90);
  const auto dec = [&](const char* op, const std::string& who, const std::function<Bytes()>& f) {
    row(name, op, who, measure(runs, f));
  };
  dec("PNG decode to RGBA", "QImage (default allocation limit)", [&] { return qt_decode(png); });
  // The limit is in MiB, so 1024 allows 1 GiB; 128 is Qt's default. At 600 dpi, a 4-byte-per-pixel
  // page is 139,197,440 bytes, about 133 MiB, which is above 128 MiB; at 300 dpi it is about 33
  // MiB.
  QImageReader::setAllocationLimit(1024);
  dec("PNG decode to RGBA", "QImage (limit raised to 1 GiB)", [&] { return qt_decode(png); });
  QImageReader::setAllocationLimit(128);
  dec("PNG decode to RGBA", "libpng", [&] { return libpng_decode(png); });
  dec("PNG decode to RGBA", "libspng", [&] { return spng_decode(png); });
  dec("PNG decode to RGBA", "ours", [&] { return ours_decode(png); });
  dec("our PNG decode to RGBA", "libspng", [&] { return spng_decode(our_png); });
  // The limit is raised and restored inside the timed operation, so both calls are counted in this
  // row's times.
  dec("JPEG q90 decode to RGBA", "QImage (limit raised to 1 GiB)", [&] {
    QImageReader::setAllocationLimit(1024);
    Bytes out = qt_decode(jpeg);
    QImageReader::setAllocationLimit(128);
    return out;
  });
  dec("JPEG q90 decode to RGBA", "ours (libjpeg-turbo)", [&] { return ours_decode(jpeg); });
  dec("JPEG q90 decode to RGBA", "ours, fit within 720 px", [&] { return ours_decode(jpeg, 720); });
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string only;
  // Arguments are read in pairs. A flag with no value after it is ignored, and an unknown flag
  // skips its value too.
  for (int i = 1; i + 1 < argc; i += 2) {
    // atoi gives 0 for text that is not a number, and max raises that to 1, so measure always has
    // at least one sample.
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--only") == 0) only = argv[i + 1];
  }
  std::printf("load average before: %s\n\n", loadavg().c_str());
  std::printf("| page | operation | library | wall ms | CPU ms | MB out |\n|---|---|---|---|---|---|\n");
  // Any --only value other than 300 or 600 runs neither page.
  if (only.empty() || only == "300") bench_page("300 dpi", 2480, 3508, runs);
  if (only.empty() || only == "600") bench_page("600 dpi", 4960, 7016, runs);
  std::printf("\nload average after: %s\n", loadavg().c_str());
}
