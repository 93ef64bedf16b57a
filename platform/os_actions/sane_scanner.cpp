// Scanners through libsane. libsane is not safe to call from several threads
// at once, so every call into it runs on a worker thread holding one
// process-wide lock, and a caller never enters while an earlier call is still
// inside, however long that one takes. Callers wait with a bound: a listing
// that does not finish in time keeps running for the next caller to join, and
// a scan whose data stops arriving is cancelled from a thread of its own
// (sane_cancel is the one call the library allows from elsewhere).
#include "os_actions/sane_scanner.h"

#include "image_codec/decode_options.h"
#include "image_codec/png.h"
#include "os_actions/watched_call.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace os_actions::printing {
namespace sane {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

using Test = std::function<bool(const std::string&)>;

// The first allowed value passing the earliest test in `tests`.
std::optional<std::string> first_match(const std::vector<std::string>& allowed, const std::vector<Test>& tests) {
  for (const Test& test : tests)
    for (const auto& value : allowed)
      if (test(lower(value))) return value;
  return std::nullopt;
}

Test is(std::string_view word) {
  return [w = std::string(word)](const std::string& v) { return v == w; };
}
Test has(std::string_view word) {
  return [w = std::string(word)](const std::string& v) { return v.find(w) != std::string::npos; };
}

bool two_sided_word(const std::string& v) {
  return v.find("duplex") != std::string::npos || v.find("both") != std::string::npos ||
         v.find("two") != std::string::npos;
}

}  // namespace

std::optional<std::string> choose_mode(const std::vector<std::string>& allowed, ColourMode colour_mode) {
  const std::vector<Test> colour = {is("color"), is("colour"), has("color"), has("colour"), is("rgb")};
  const std::vector<Test> grey = {is("gray"), is("grey"), has("gray"), has("grey")};
  switch (colour_mode) {
    case ColourMode::Colour: return first_match(allowed, colour);
    case ColourMode::Grayscale: return first_match(allowed, grey);
    case ColourMode::Text: {
      if (auto bw = first_match(allowed, {is("lineart"), has("lineart"), is("binary"), has("black"), has("halftone")}))
        return bw;
      return first_match(allowed, grey);
    }
  }
  return std::nullopt;
}

std::optional<std::string> choose_source(const std::vector<std::string>& allowed, PaperSource source) {
  const auto flatbed = [&] { return first_match(allowed, {has("flatbed"), is("normal"), is("fb"), has("platen")}); };
  const auto feeder = [&] {
    return first_match(allowed, {[](const std::string& v) {
                         return (v.find("adf") != std::string::npos || v.find("feeder") != std::string::npos) &&
                                !two_sided_word(v) && v.find("back") == std::string::npos;
                       }});
  };
  switch (source) {
    case PaperSource::Flatbed: return flatbed();
    case PaperSource::Feeder: {
      if (auto f = feeder()) return f;
      return flatbed();
    }
    case PaperSource::TwoSided: {
      if (auto d = first_match(allowed, {two_sided_word})) return d;
      if (auto f = feeder()) return f;
      return flatbed();
    }
  }
  return std::nullopt;
}

double nearest_in_list(const std::vector<double>& allowed, double wanted) {
  if (allowed.empty()) return wanted;
  double best = allowed.front();
  for (double v : allowed) {
    const double d = std::abs(v - wanted), bd = std::abs(best - wanted);
    if (d < bd || (d == bd && v > best)) best = v;
  }
  return best;
}

double nearest_in_range(double min, double max, double step, double wanted) {
  if (max < min) std::swap(min, max);
  double v = std::clamp(wanted, min, max);
  if (step > 0) {
    v = min + std::round((v - min) / step) * step;
    if (v > max) v -= step;
  }
  return v;
}

namespace {

std::uint8_t sample8(const std::uint8_t* row, std::size_t index, int depth) {
  switch (depth) {
    case 1: return (row[index / 8] >> (7 - index % 8)) & 1 ? 255 : 0;
    case 16: {
      std::uint16_t v;
      std::memcpy(&v, row + index * 2, 2);
      return static_cast<std::uint8_t>(v >> 8);
    }
    default: return row[index];
  }
}

std::size_t row_bytes(std::size_t samples, int depth) {
  return depth == 1 ? (samples + 7) / 8 : samples * static_cast<std::size_t>(depth / 8);
}

// What the frames of one page hold, once they have been checked to make a
// whole image: one grey or RGB frame, or three single-colour passes.
struct Layout {
  bool three_pass = false;
  const Frame* channel[3] = {nullptr, nullptr, nullptr};  // red, green, blue passes
  int depth = 8;
  std::size_t width = 0;
  std::size_t bytes_per_line = 0;
  std::uint32_t height = 0;

  const std::uint8_t* row(const Frame& f, std::uint32_t y) const {
    return f.data.data() + std::size_t{y} * bytes_per_line;
  }
};

Result<Layout> layout_of(const std::vector<Frame>& frames) {
  if (frames.empty()) return std::unexpected("the scanner delivered no image");
  const Frame& first = frames.front();
  Layout l;
  l.three_pass = first.kind != Frame::Kind::Gray && first.kind != Frame::Kind::Rgb;
  if (l.three_pass && frames.size() != 3) return std::unexpected("incomplete three-pass image");
  if (!l.three_pass && frames.size() != 1) return std::unexpected("unexpected extra frames");
  l.depth = first.depth;
  if (l.depth != 1 && l.depth != 8 && l.depth != 16) return std::unexpected("unsupported sample depth");
  if (first.pixels_per_line <= 0 || first.bytes_per_line <= 0)
    return std::unexpected("the scanner delivered an empty image");
  l.width = static_cast<std::size_t>(first.pixels_per_line);
  const std::size_t channels = first.kind == Frame::Kind::Rgb ? 3 : 1;
  l.bytes_per_line = static_cast<std::size_t>(first.bytes_per_line);
  if (l.bytes_per_line < row_bytes(l.width * channels, l.depth))
    return std::unexpected("line length does not fit the width");
  std::size_t lines = first.data.size() / l.bytes_per_line;
  for (const Frame& f : frames) {
    if (f.depth != l.depth || f.pixels_per_line != first.pixels_per_line || f.bytes_per_line != first.bytes_per_line)
      return std::unexpected("three-pass frames differ in format");
    lines = std::min(lines, f.data.size() / l.bytes_per_line);
  }
  if (lines == 0) return std::unexpected("the scanner delivered an empty image");
  if (lines > 0x7fffffff) return std::unexpected("image too large");
  l.height = static_cast<std::uint32_t>(lines);
  if (l.three_pass) {
    for (const Frame& f : frames) {
      const int c = f.kind == Frame::Kind::Red     ? 0
                    : f.kind == Frame::Kind::Green ? 1
                    : f.kind == Frame::Kind::Blue  ? 2
                                                   : -1;
      if (c < 0 || l.channel[c]) return std::unexpected("three-pass frames are not red, green and blue");
      l.channel[c] = &f;
    }
  }
  return l;
}

}  // namespace

Result<ImageBytes> encode_page(const std::vector<Frame>& frames) {
  const auto layout = layout_of(frames);
  if (!layout) return std::unexpected(layout.error());
  const Layout& l = *layout;
  const Frame& first = frames.front();
  const std::size_t w = l.width;
  const int depth = l.depth;
  const auto uwidth = static_cast<std::uint32_t>(w);

  if (l.three_pass) {
    const image_codec::PngRows rgb{uwidth, l.height, image_codec::PngColour::Rgb, 8};
    return image_codec::encode_png_rows(rgb, [&](std::uint32_t y, std::uint8_t* out) {
      for (std::size_t x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) out[x * 3 + c] = sample8(l.row(*l.channel[c], y), x, depth);
    });
  }
  if (first.kind == Frame::Kind::Gray) {
    const std::size_t n = row_bytes(w, depth);
    const image_codec::PngRows grey{uwidth, l.height, image_codec::PngColour::Grey, static_cast<std::uint8_t>(depth)};
    return image_codec::encode_png_rows(grey, [&](std::uint32_t y, std::uint8_t* out) {
      const std::uint8_t* in = l.row(first, y);
      if (depth == 1) {
        // The scanner's set bit is black; PNG's is white.
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
      } else if (depth == 16) {
        for (std::size_t x = 0; x < w; ++x) {
          std::uint16_t v;
          std::memcpy(&v, in + 2 * x, 2);  // host order in, big-endian out
          out[2 * x] = static_cast<std::uint8_t>(v >> 8);
          out[2 * x + 1] = static_cast<std::uint8_t>(v);
        }
      } else {
        std::memcpy(out, in, n);
      }
    });
  }
  const image_codec::PngRows rgb{uwidth, l.height, image_codec::PngColour::Rgb, 8};
  return image_codec::encode_png_rows(rgb, [&](std::uint32_t y, std::uint8_t* out) {
    const std::uint8_t* in = l.row(first, y);
    if (depth == 8) {
      std::memcpy(out, in, w * 3);
    } else {
      for (std::size_t i = 0; i < w * 3; ++i) out[i] = sample8(in, i, depth);
    }
  });
}

std::optional<RgbaPixels> decoded_pixels(const std::vector<Frame>& frames) {
  const auto layout = layout_of(frames);
  if (!layout) return std::nullopt;
  const Layout& l = *layout;
  const Frame& first = frames.front();
  // A 16-bit PNG decodes to 8 bits by the codec's own rounding, and colour
  // bitmaps are rare enough not to be worth a second rule: those are decoded.
  if (l.depth == 16 || (l.depth == 1 && first.kind != Frame::Kind::Gray)) return std::nullopt;
  // Decoding refuses a page this large, so no decoded pixels could match.
  if (std::uint64_t{l.width} * l.height > image_codec::kDefaultMaxPixels) return std::nullopt;

  const std::size_t w = l.width;
  RgbaPixels out{static_cast<std::uint32_t>(w), l.height, std::vector<std::uint8_t>(w * l.height * 4)};
  for (std::uint32_t y = 0; y < l.height; ++y) {
    std::uint8_t* px = out.rgba.data() + std::size_t{y} * w * 4;
    if (l.three_pass) {
      const std::uint8_t* r = l.row(*l.channel[0], y);
      const std::uint8_t* g = l.row(*l.channel[1], y);
      const std::uint8_t* b = l.row(*l.channel[2], y);
      for (std::size_t x = 0; x < w; ++x, px += 4) {
        px[0] = r[x];
        px[1] = g[x];
        px[2] = b[x];
        px[3] = 255;
      }
    } else if (first.kind == Frame::Kind::Rgb) {
      const std::uint8_t* in = l.row(first, y);
      for (std::size_t x = 0; x < w; ++x, in += 3, px += 4) {
        std::memcpy(px, in, 3);
        px[3] = 255;
      }
    } else {
      const std::uint8_t* in = l.row(first, y);
      for (std::size_t x = 0; x < w; ++x, px += 4) {
        // In a bitmap a set bit is black.
        const std::uint8_t v = l.depth == 1 ? ((in[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255) : in[x];
        px[0] = px[1] = px[2] = v;
        px[3] = 255;
      }
    }
  }
  return out;
}

}  // namespace sane

namespace {

using Clock = std::chrono::steady_clock;

// libsane is initialised once and never left: backends keep process-wide state.
// The lock lives as long as the process (never destroyed, even at exit):
// abandoned workers may still hold it.
DeviceLock& sane_lock() {
  static auto* lock = new DeviceLock;
  return *lock;
}

void ensure_sane() {
  static std::once_flag once;
  std::call_once(once, [] {
    SANE_Int version = 0;
    sane_init(&version, nullptr);
  });
}

std::string status_text(std::string_view what, SANE_Status status) {
  return std::string(what) + ": " + sane_strstatus(status);
}

// One open device; closes itself.
class Device {
 public:
  // sane_cancel may be called from another thread while a read blocks.
  Device(SANE_Handle h, Watch& watch) : h_(h), watch_(watch) {
    watch_.set_canceller([h] { sane_cancel(h); });
  }
  ~Device() {
    // Waits for a cancel from the watchdog to return: the handle must outlive it.
    watch_.set_canceller(nullptr);
    sane_cancel(h_);
    sane_close(h_);
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  SANE_Handle get() const { return h_; }

  // Option number by name, re-read each time: setting one option may
  // reload the others.
  std::optional<std::pair<SANE_Int, const SANE_Option_Descriptor*>> option(std::string_view name) const {
    SANE_Int count = 0;
    if (sane_control_option(h_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return std::nullopt;
    for (SANE_Int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
      if (d && d->name && name == d->name && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap))
        return std::pair{i, d};
    }
    return std::nullopt;
  }

  void set_string(std::string_view name, const std::optional<std::string>& value) {
    if (!value) return;
    auto opt = option(name);
    if (!opt || opt->second->type != SANE_TYPE_STRING || opt->second->size <= 0) return;
    std::vector<char> buf(static_cast<std::size_t>(opt->second->size), '\0');
    std::memcpy(buf.data(), value->data(), std::min(value->size(), buf.size() - 1));
    sane_control_option(h_, opt->first, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
  }

  static std::vector<std::string> strings(const SANE_Option_Descriptor* d) {
    std::vector<std::string> out;
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
      for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) out.emplace_back(*s);
    return out;
  }

  // Sets a numeric option to the allowed value nearest to `wanted`.
  void set_number(std::string_view name, double wanted) {
    auto opt = option(name);
    if (!opt) return;
    const SANE_Option_Descriptor* d = opt->second;
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word)) return;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    const auto to_double = [&](SANE_Word w) { return fixed ? SANE_UNFIX(w) : static_cast<double>(w); };
    double value = wanted;
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list) {
      std::vector<double> allowed;
      for (SANE_Int i = 1; i <= d->constraint.word_list[0]; ++i)
        allowed.push_back(to_double(d->constraint.word_list[i]));
      value = sane::nearest_in_list(allowed, wanted);
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
      const SANE_Range* r = d->constraint.range;
      value = sane::nearest_in_range(to_double(r->min), to_double(r->max), to_double(r->quant), wanted);
    }
    SANE_Word w = fixed ? SANE_FIX(value) : static_cast<SANE_Word>(std::lround(value));
    sane_control_option(h_, opt->first, SANE_ACTION_SET_VALUE, &w, nullptr);
  }

  bool allows_number(std::string_view name, int value) const {
    auto opt = option(name);
    if (!opt || opt->second->constraint_type != SANE_CONSTRAINT_WORD_LIST) return false;
    const SANE_Word* list = opt->second->constraint.word_list;
    for (SANE_Int i = 1; list && i <= list[0]; ++i)
      if (list[i] == value) return true;
    return false;
  }

 private:
  SANE_Handle h_;
  Watch& watch_;
};

// Larger than any page a real scanner makes (A3 at 1200 dpi, 16-bit colour
// is ~1.4 GB); a backend claiming more is not trusted.
constexpr std::size_t max_page_bytes = std::size_t{3} << 29;

Result<ScannedImage> scan_locked(Watch& watch, const std::string& id, const ScanOptions& options) {
  SANE_Handle h = nullptr;
  if (SANE_Status s = sane_open(id.c_str(), &h); s != SANE_STATUS_GOOD)
    return std::unexpected(status_text("open " + id, s));
  Device dev(h, watch);
  watch.touch();

  // Source first: it can change which modes and resolutions are offered.
  if (auto src = dev.option(SANE_NAME_SCAN_SOURCE))
    dev.set_string(SANE_NAME_SCAN_SOURCE, sane::choose_source(Device::strings(src->second), options.source));
  std::optional<std::string> mode;
  if (auto m = dev.option(SANE_NAME_SCAN_MODE)) {
    mode = sane::choose_mode(Device::strings(m->second), options.colour_mode);
    dev.set_string(SANE_NAME_SCAN_MODE, mode);
  }
  const bool text_in_grey = options.colour_mode == ColourMode::Text && mode && sane::choose_mode({*mode}, ColourMode::Grayscale);
  const int depth = text_in_grey ? 1 : 8;
  if (dev.allows_number(SANE_NAME_BIT_DEPTH, depth)) dev.set_number(SANE_NAME_BIT_DEPTH, depth);
  dev.set_number(SANE_NAME_SCAN_RESOLUTION, options.resolution_dpi);

  std::vector<sane::Frame> frames;
  std::vector<std::uint8_t> buf(1 << 16);
  std::size_t total = 0;
  for (;;) {
    if (SANE_Status s = sane_start(h); s != SANE_STATUS_GOOD) return std::unexpected(status_text("scan", s));
    watch.touch();
    SANE_Parameters p{};
    if (SANE_Status s = sane_get_parameters(h, &p); s != SANE_STATUS_GOOD)
      return std::unexpected(status_text("scan", s));
    sane::Frame frame;
    switch (p.format) {
      case SANE_FRAME_GRAY: frame.kind = sane::Frame::Kind::Gray; break;
      case SANE_FRAME_RGB: frame.kind = sane::Frame::Kind::Rgb; break;
      case SANE_FRAME_RED: frame.kind = sane::Frame::Kind::Red; break;
      case SANE_FRAME_GREEN: frame.kind = sane::Frame::Kind::Green; break;
      case SANE_FRAME_BLUE: frame.kind = sane::Frame::Kind::Blue; break;
      default: return std::unexpected("scan: unsupported frame format");
    }
    frame.depth = p.depth;
    frame.pixels_per_line = p.pixels_per_line;
    frame.bytes_per_line = p.bytes_per_line;
    if (p.lines > 0 && p.bytes_per_line > 0) {
      const std::size_t expected = static_cast<std::size_t>(p.lines) * static_cast<std::size_t>(p.bytes_per_line);
      if (expected > max_page_bytes) return std::unexpected("scan: the page is too large");
      frame.data.reserve(expected);
    }
    for (;;) {
      SANE_Int len = 0;
      const SANE_Status s = sane_read(h, buf.data(), static_cast<SANE_Int>(buf.size()), &len);
      if (s == SANE_STATUS_EOF) break;
      if (s != SANE_STATUS_GOOD) return std::unexpected(status_text("scan", s));
      if (len > 0) {
        total += static_cast<std::size_t>(len);
        if (total > max_page_bytes) return std::unexpected("scan: the page is too large");
        frame.data.insert(frame.data.end(), buf.begin(), buf.begin() + len);
        watch.touch();
      }
    }
    frames.push_back(std::move(frame));
    if (p.last_frame || frames.size() >= 3) break;
  }
  // The pixels are at hand here; the caller would otherwise decode the PNG
  // made of them again.
  ScannedImage page{{}, sane::decoded_pixels(frames)};
  watch.touch();
  auto encoded = sane::encode_page(frames);
  if (!encoded) return std::unexpected(std::move(encoded.error()));
  page.encoded = std::move(*encoded);
  return page;
}

// One listing of the devices, shared by every caller that waits for it.
struct Listing {
  bool done = false;
  bool library_answered = false;  // false: the library was busy and not asked
  int waiting = 0;                // callers waiting for it now
  Result<std::vector<Scanner>> result;
};

// The listing in progress, and the list of the last one that finished after
// every caller had stopped waiting for it. Process-wide and never destroyed,
// like the library's own state: a listing may outlive every caller.
struct Listings {
  std::mutex m;
  std::condition_variable cv;
  std::shared_ptr<Listing> running;
  std::optional<std::vector<Scanner>> late;
  Clock::time_point late_at;
};

Listings& listings() {
  static auto* l = new Listings;
  return *l;
}

// Some backends (the network eSCL one among them) add every device once more
// on each enumeration within one process: one entry per device name.
void list_devices(Listing& listing, std::chrono::milliseconds busy_wait) {
  DeviceLock& lock = sane_lock();
  if (!lock.try_acquire_for(busy_wait)) {
    listing.result = std::unexpected("list scanners: the scanner library is busy");
    return;
  }
  listing.library_answered = true;
  ensure_sane();
  const SANE_Device** list = nullptr;
  if (SANE_Status s = sane_get_devices(&list, SANE_FALSE); s != SANE_STATUS_GOOD) {
    lock.release();
    listing.result = std::unexpected(status_text("list scanners", s));
    return;
  }
  std::vector<Scanner> out;
  for (const SANE_Device** d = list; d && *d; ++d) {
    const std::string id = (*d)->name ? (*d)->name : "";
    if (std::any_of(out.begin(), out.end(), [&](const Scanner& s) { return s.id == id; })) continue;
    const std::string vendor = (*d)->vendor ? (*d)->vendor : "";
    const std::string model = (*d)->model ? (*d)->model : "";
    std::string name = vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
    out.push_back(Scanner{.id = id, .name = name.empty() ? id : name});
  }
  lock.release();
  listing.result = std::move(out);
}

}  // namespace

SaneScanners::SaneScanners(SystemServiceOptions options) : options_(std::move(options)) {}

Result<std::vector<Scanner>> SaneScanners::scanners() {
  Listings& l = listings();
  std::unique_lock lock(l.m);
  // Join a listing still running rather than enter the library beside it.
  std::shared_ptr<Listing> listing = l.running;
  if (!listing) {
    listing = std::make_shared<Listing>();
    const auto busy_wait = options_.scan_stall_timeout;
    const bool started = thread_name::start_detached("vimo-list-scanners", [listing, busy_wait] {
      Listing mine;
      list_devices(mine, busy_wait);
      Listings& l = listings();
      std::lock_guard g(l.m);
      // A list nobody waited for any more is kept for the next caller; one a
      // caller receives makes an older kept one stale.
      l.late.reset();
      if (mine.result && listing->waiting == 0) {
        l.late = *mine.result;
        l.late_at = Clock::now();
      }
      mine.waiting = listing->waiting;
      *listing = std::move(mine);
      listing->done = true;
      if (l.running == listing) l.running.reset();
      l.cv.notify_all();
    });
    if (!started) return std::unexpected("list scanners: no thread could be started");
    l.running = listing;
  }
  ++listing->waiting;
  const bool finished = l.cv.wait_for(lock, options_.scanner_list_timeout, [&] { return listing->done; });
  --listing->waiting;
  if (finished && (listing->result || listing->library_answered)) return listing->result;
  // Slow backends (network ones that wait for replies) can take longer than
  // the bound every time: the list the previous listing brought late stands in.
  if (l.late && Clock::now() - l.late_at <= options_.scanner_list_reuse) return *l.late;
  if (finished) return listing->result;
  return std::unexpected("list scanners: no answer within " + std::to_string(options_.scanner_list_timeout.count()) +
                         " ms");
}

Result<ScannedImage> SaneScanners::scan_page(const std::string& scanner_id, const ScanOptions& options) {
  if (scanner_id.empty()) return std::unexpected("no scanner given");
  return run_watched<ScannedImage>(
      sane_lock(),
      [scanner_id, options](Watch& watch) {
        ensure_sane();
        return scan_locked(watch, scanner_id, options);
      },
      WatchLimits{options_.scan_stall_timeout, options_.scan_cancel_grace}, "scan", "vimo-scan-page");
}

}  // namespace os_actions::printing
