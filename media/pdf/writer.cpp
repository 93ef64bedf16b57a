// The searchable PDF writer.
//
// The file is laid out by hand: object 1 is the Helvetica font (standard, not
// embedded), object 2 the page tree, then for each written page its image,
// its content stream and its page object, and the catalog last. Every object
// number comes from the page's position among the written pages, so the
// page tree can name all pages before any image is made; offsets are counted
// as the bytes go out, and the cross-reference table is generated from them.
//
// Streaming: the file goes to the sink as it is made. Each page's image is
// encoded just before it is written, by this thread or a helper, and at
// most kPagesInFlight pages are being encoded or waiting to be written at
// any moment; a page's pixels and its encoded image are let go as soon as
// it is written. A document of any length therefore needs about two pages
// of memory beyond what the caller holds, and a save that fails half way has
// written only to the sink, which decides what becomes of that part.
//
// Time: encoding the images is nearly all the work and pages are
// independent, so two are encoded at once where two cores allow. Each
// page's bytes depend only on that page, so the file is the same whatever
// the number of threads.
//
// Placement: Lossless scales a page, up or down, to touch the 559 × 806
// point area inside the margins of an A4 page in one direction and centres
// it in both; Compact makes the page the scan's own size at its resolution.
// The invisible text follows the image within its rectangle (text_layer.cpp).
#include "pdf/writer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "pdf/image_encoding.h"
#include "pdf/number.h"
#include "pdf/text_layer.h"

namespace pdf {
namespace {

constexpr double kMediaWidth = 595;  // A4 in points
constexpr double kMediaHeight = 842;
constexpr double kMargin = 18;
constexpr double kFitWidth = kMediaWidth - 2 * kMargin;    // 559
constexpr double kFitHeight = kMediaHeight - 2 * kMargin;  // 806
constexpr double kPointsPerInch = 72;
constexpr std::uint16_t kAssumedResolution = 300;  // dpi, when a page does not say
// Readers refuse pages outside 3 to 14,400 points a side (the limits of the
// format's common implementations); a scan outside them is scaled to fit.
constexpr double kSmallestSide = 3;
constexpr double kLargestSide = 14400;
constexpr double kPrecision = 1000;  // page sizes in thousandths of a point

// The header's second line is a comment of bytes above 127, so that tools
// guessing at text or binary see a binary file.
constexpr std::string_view kHeader{"%PDF-1.7\n\x25\xE2\xE3\xCF\xD3\n", 15};
constexpr std::string_view kObjectEnd = "\nendobj\n";
constexpr std::string_view kFreeEntry = "0000000000 65535 f \n";

// width × height × channels, or nothing when that does not fit in a size_t.
std::optional<std::size_t> pixel_bytes(std::uint32_t width, std::uint32_t height, std::size_t channels = 3) {
  std::size_t n = 0;
  if (__builtin_mul_overflow(static_cast<std::size_t>(width), static_cast<std::size_t>(height), &n)) return {};
  if (__builtin_mul_overflow(n, channels, &n)) return {};
  return n;
}

bool is_usable(const PdfPage& page) {
  if (page.width == 0 || page.height == 0) return false;
  if (page.rgba_source) return pixel_bytes(page.width, page.height, 4).has_value();
  if (!page.rgba.empty()) {
    const auto n = pixel_bytes(page.width, page.height, 4);
    return n && *n == page.rgba.size();
  }
  const auto n = pixel_bytes(page.width, page.height);
  return n && *n == page.rgb.size();
}

// An RGBA page's samples without the alpha byte.
std::vector<std::uint8_t> rgb_of(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> rgb(rgba.size() / 4 * 3);
  std::uint8_t* out = rgb.data();
  for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4, out += 3) std::memcpy(out, rgba.data() + i, 3);
  return rgb;
}

// The same, within the buffer: each pixel moves down, never over one not yet read.
void drop_alpha(std::vector<std::uint8_t>& rgba) {
  const std::size_t n = rgba.size() / 4;
  std::uint8_t* p = rgba.data();
  for (std::size_t i = 0; i < n; ++i) std::memmove(p + 3 * i, p + 4 * i, 3);
  rgba.resize(n * 3);
}

// The page's pixels as RGB made here (absent when the page lends its own
// rgb): from its source (white when the source fails) or its RGBA.
std::optional<std::vector<std::uint8_t>> made_rgb(const PdfPage& page) {
  if (page.rgba_source) {
    std::vector<std::uint8_t> made = page.rgba_source();
    if (made.size() != *pixel_bytes(page.width, page.height, 4)) {
      return std::vector<std::uint8_t>(*pixel_bytes(page.width, page.height), 255);
    }
    drop_alpha(made);
    return made;
  }
  if (!page.rgba.empty()) return rgb_of(page.rgba);
  return std::nullopt;
}

EncodedImage encode(const PdfPage& page, const WriterOptions& options) {
  std::optional<std::vector<std::uint8_t>> rgb = made_rgb(page);
  if (options.output == Output::Compact) {
    const int quality = options.jpeg_quality > 0 ? options.jpeg_quality : kCompactJpegQuality;
    return compact_image(rgb ? std::move(*rgb) : page.rgb, page.width, page.height, options.compressor, quality);
  }
  if (!rgb) return lossless_image(page.rgb, page.width, page.height, options.compressor);
  const std::span<const std::uint8_t> pixels = *rgb;
  return lossless_image(pixels, page.width, page.height, options.compressor, std::move(*rgb));
}

double rounded(double points) { return std::round(points * kPrecision) / kPrecision; }

struct Placement {
  double media_width = kMediaWidth;
  double media_height = kMediaHeight;
  ImageRect image;
};

Placement placement(const PdfPage& page, Output output) {
  Placement p;
  if (output == Output::Lossless) {
    const double scale = std::min(kFitWidth / page.width, kFitHeight / page.height);
    p.image.width = scale * page.width;
    p.image.height = scale * page.height;
    p.image.x = (kMediaWidth - p.image.width) * 0.5;
    p.image.y = (kMediaHeight - p.image.height) * 0.5;
    return p;
  }
  const double dpi = page.resolution_dpi != 0 ? page.resolution_dpi : kAssumedResolution;
  double width = page.width * kPointsPerInch / dpi;
  double height = page.height * kPointsPerInch / dpi;
  // Too large shrinks to the limit; what is then too small grows to it
  // (a sliver of a scan stays a sliver, only thicker).
  const double shrink = std::min({1.0, kLargestSide / width, kLargestSide / height});
  width = std::max(kSmallestSide, width * shrink);
  height = std::max(kSmallestSide, height * shrink);
  p.media_width = rounded(std::min(width, kLargestSide));
  p.media_height = rounded(std::min(height, kLargestSide));
  p.image = {0, 0, p.media_width, p.media_height};
  return p;
}

std::string content_stream(const PdfPage& page, std::size_t index, const Placement& where, bool visible_text) {
  const ImageRect& image = where.image;
  std::string s = "q ";
  append_real(s, image.width);
  s += " 0 0 ";
  append_real(s, image.height);
  s += ' ';
  append_real(s, image.x);
  s += ' ';
  append_real(s, image.y);
  s += " cm /Im";
  append_integer(s, index);
  s += " Do Q\n";
  s += text_layer(page, image, visible_text);
  return s;
}

std::string page_dictionary(std::size_t index, const Placement& where, std::uint64_t image, std::uint64_t content) {
  std::string p = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
  append_real(p, where.media_width);
  p += ' ';
  append_real(p, where.media_height);
  p += "] /Resources << /Font << /F1 1 0 R >> /XObject << /Im";
  append_integer(p, index);
  p += ' ';
  append_integer(p, image);
  p += " 0 R >> >> /Contents ";
  append_integer(p, content);
  p += " 0 R >>";
  return p;
}

// The sink with the count of bytes it took, which is where the next object
// starts. Once it refuses, every later write is dropped.
class CountingSink {
 public:
  explicit CountingSink(const ByteSink& sink) : sink_(sink) {}
  void write(std::span<const std::uint8_t> bytes) {
    if (!ok_ || bytes.empty()) return;
    ok_ = sink_(bytes);
    position_ += bytes.size();
  }
  void write(std::string_view text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  std::uint64_t position() const { return position_; }
  bool ok() const { return ok_; }

 private:
  const ByteSink& sink_;
  std::uint64_t position_ = 0;
  bool ok_ = true;
};

class Objects {
 public:
  explicit Objects(CountingSink& out) : out_(out) {}
  // Writes object `number`, which must be the next one.
  void write(std::uint64_t number, std::string_view head, std::span<const std::uint8_t> data = {},
             std::string_view tail = {}) {
    offsets_.push_back(out_.position());
    std::string start;
    append_integer(start, number);
    start += " 0 obj\n";
    out_.write(start);
    out_.write(head);
    out_.write(data);
    out_.write(tail);
    out_.write(kObjectEnd);
  }
  void stream(std::uint64_t number, std::string_view entries, std::span<const std::uint8_t> data) {
    std::string head = "<< /Length ";
    append_integer(head, data.size());
    head += entries;
    head += " >>\nstream\n";
    write(number, head, data, "\nendstream");
  }
  // The cross-reference table and the trailer.
  void finish(std::uint64_t catalog) {
    const std::uint64_t xref = out_.position();
    std::string s = "xref\n0 ";
    append_integer(s, offsets_.size() + 1);
    s += '\n';
    s += kFreeEntry;
    for (const std::uint64_t offset : offsets_) {
      append_padded(s, offset, 10);
      s += " 00000 n \n";
      if (s.size() > 64 * 1024) {
        out_.write(s);
        s.clear();
      }
    }
    s += "trailer\n<< /Size ";
    append_integer(s, offsets_.size() + 1);
    s += " /Root ";
    append_integer(s, catalog);
    s += " 0 R >>\nstartxref\n";
    append_integer(s, xref);
    s += "\n%%EOF\n";
    out_.write(s);
  }

 private:
  CountingSink& out_;
  std::vector<std::uint64_t> offsets_;
};

// Encodes the pages' images in order, each at most kPagesInFlight ahead of
// the one being written: helpers take the next page when there is room, and
// the writing thread encodes the page it waits for itself when nobody has
// taken it yet. The first failure (only ever std::bad_alloc) stops every
// helper and is thrown to the writing thread.
class Encoding {
 public:
  Encoding(std::span<const PdfPage* const> pages, const WriterOptions& options)
      : pages_(pages), options_(options), slots_(pages.size()) {
    unsigned threads = options.max_threads != 0 ? options.max_threads : std::thread::hardware_concurrency();
    threads = std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max<std::size_t>(pages.size(), 1)));
    window_ = std::min(threads, kPagesInFlight);
    for (unsigned t = 1; t < window_; ++t) {
      try {
        helpers_.emplace_back([this] { help(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones running share the work
      }
    }
  }
  Encoding(const Encoding&) = delete;
  Encoding& operator=(const Encoding&) = delete;
  ~Encoding() { stop(); }

  // Page j's image, which the caller writes and then reports written.
  EncodedImage take(std::size_t j) {
    std::unique_lock lock{mutex_};
    if (next_ == j) {
      // Nobody has it yet: encode it here rather than wait.
      ++next_;
      lock.unlock();
      run(j);
      lock.lock();
    }
    changed_.wait(lock, [&] { return slots_[j].done || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    EncodedImage image = std::move(*slots_[j].image);
    slots_[j].image.reset();
    return image;
  }

  // Page j is out and let go: room for the next one.
  void written(std::size_t j) {
    {
      const std::lock_guard lock{mutex_};
      written_ = j + 1;
    }
    changed_.notify_all();
  }

  void stop() {
    {
      const std::lock_guard lock{mutex_};
      stopping_ = true;
    }
    changed_.notify_all();
    helpers_.clear();  // joins
  }

 private:
  struct Slot {
    std::optional<EncodedImage> image;
    bool done = false;
  };

  void help() {
    for (;;) {
      std::size_t j = 0;
      {
        std::unique_lock lock{mutex_};
        changed_.wait(lock,
                      [&] { return stopping_ || failure_ || next_ >= slots_.size() || next_ < written_ + window_; });
        if (stopping_ || failure_ || next_ >= slots_.size()) return;
        j = next_++;
      }
      run(j);
    }
  }

  void run(std::size_t j) {
    std::optional<EncodedImage> image;
    std::exception_ptr failure;
    try {
      image = encode(*pages_[j], options_);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock{mutex_};
      if (failure && !failure_) failure_ = failure;
      slots_[j].image = std::move(image);
      slots_[j].done = true;
    }
    changed_.notify_all();
  }

  std::span<const PdfPage* const> pages_;
  const WriterOptions& options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;     // the next page nobody has taken to encode
  std::size_t written_ = 0;  // pages written and let go
  unsigned window_ = 1;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::jthread> helpers_;  // last: joined before the rest goes
};

}  // namespace

bool write_searchable_pdf(std::span<const PdfPage> pages, const WriterOptions& options, const ByteSink& sink) {
  struct Planned {
    std::size_t index;  // position among all pages: the image's name
    Placement where;
  };
  std::vector<Planned> planned;
  std::vector<const PdfPage*> usable;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!is_usable(pages[i])) continue;  // still uses up its index i
    planned.push_back({i, placement(pages[i], options.output)});
    usable.push_back(&pages[i]);
  }
  // Objects 1 and 2, then three per page, then the catalog.
  const auto image_object = [](std::size_t k) { return 3 + 3 * static_cast<std::uint64_t>(k); };
  const std::uint64_t catalog = image_object(planned.size());

  CountingSink out{sink};
  Objects objects{out};
  out.write(kHeader);
  objects.write(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  std::string tree = "<< /Type /Pages /Count ";
  append_integer(tree, planned.size());
  tree += " /Kids [";
  for (std::size_t k = 0; k < planned.size(); ++k) {
    if (k != 0) tree += ' ';
    append_integer(tree, image_object(k) + 2);
    tree += " 0 R";
  }
  tree += "] >>";
  objects.write(2, tree);

  Encoding encoding{usable, options};
  for (std::size_t k = 0; k < planned.size() && out.ok(); ++k) {
    const PdfPage& page = *usable[k];
    {
      const EncodedImage image = encoding.take(k);
      objects.stream(image_object(k), image.entries, image.data);
    }
    encoding.written(k);
    // A few lines of text, left uncompressed.
    const std::string content = content_stream(page, planned[k].index, planned[k].where, options.visible_text);
    std::string head = "<< /Length ";
    append_integer(head, content.size());
    head += " >>\nstream\n";
    head += content;
    objects.write(image_object(k) + 1, head, {}, "\nendstream");
    objects.write(image_object(k) + 2,
                  page_dictionary(planned[k].index, planned[k].where, image_object(k), image_object(k) + 1));
    if (options.progress && out.ok()) options.progress(k + 1, planned.size());
  }
  encoding.stop();
  if (!out.ok()) return false;
  objects.write(catalog, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.finish(catalog);
  return out.ok();
}

std::vector<std::uint8_t> write_searchable_pdf(std::span<const PdfPage> pages) {
  return write_searchable_pdf(pages, WriterOptions{});
}

std::vector<std::uint8_t> write_searchable_pdf(std::span<const PdfPage> pages, const WriterOptions& options) {
  std::vector<std::uint8_t> file;
  write_searchable_pdf(pages, options, [&file](std::span<const std::uint8_t> bytes) {
    file.insert(file.end(), bytes.begin(), bytes.end());
    return true;
  });
  return file;
}

}  // namespace pdf
