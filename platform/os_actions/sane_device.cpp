// Scanners through libsane. libsane is not safe to call from several threads
// at once, so every call into it runs on a worker thread holding one
// process-wide lock, and a caller never enters while an earlier call is still
// inside, however long that one takes. Callers wait with a bound: a listing
// that does not finish in time keeps running for the next caller to join, and
// a scan whose data stops arriving is cancelled from a thread of its own
// (sane_cancel is the one call the library allows from elsewhere).
#include "os_actions/sane_device.h"

#include <sane/sane.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "os_actions/sane_options.h"
#include "os_actions/watched_call.h"

namespace os_actions::printing::sane {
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
  using Option = std::pair<SANE_Int, const SANE_Option_Descriptor*>;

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

  // Option number by name, re-read each time: setting one option may
  // reload the others.
  std::optional<Option> option(std::string_view name) const {
    SANE_Int count = 0;
    if (sane_control_option(h_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return std::nullopt;
    for (SANE_Int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
      if (d && d->name && name == d->name && SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap))
        return Option{i, d};
    }
    return std::nullopt;
  }

  // What the option's constraint allows, numbers as the values they stand for.
  static Allowed allowed(const SANE_Option_Descriptor* d) {
    Allowed out;
    const bool fixed = d->type == SANE_TYPE_FIXED;
    const auto to_double = [&](SANE_Word w) { return fixed ? SANE_UNFIX(w) : static_cast<double>(w); };
    switch (d->constraint_type) {
      case SANE_CONSTRAINT_STRING_LIST:
        for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) out.words.emplace_back(*s);
        break;
      case SANE_CONSTRAINT_WORD_LIST:
        for (SANE_Int i = 1; d->constraint.word_list && i <= d->constraint.word_list[0]; ++i)
          out.numbers.push_back(to_double(d->constraint.word_list[i]));
        break;
      case SANE_CONSTRAINT_RANGE:
        if (const SANE_Range* r = d->constraint.range)
          out.range = Range{to_double(r->min), to_double(r->max), to_double(r->quant)};
        break;
      default: break;
    }
    return out;
  }

  // Sets a word to a string option or a number to a numeric one; false when
  // the option takes no such value or the backend refuses it.
  bool set(const Option& opt, const Value& value) {
    const SANE_Option_Descriptor* d = opt.second;
    if (const auto* text = std::get_if<std::string>(&value)) {
      if (d->type != SANE_TYPE_STRING || d->size <= 0) return false;
      std::vector<char> buf(static_cast<std::size_t>(d->size), '\0');
      std::memcpy(buf.data(), text->data(), std::min(text->size(), buf.size() - 1));
      return sane_control_option(h_, opt.first, SANE_ACTION_SET_VALUE, buf.data(), nullptr) == SANE_STATUS_GOOD;
    }
    if ((d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word)) return false;
    const double number = std::get<double>(value);
    SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(number) : static_cast<SANE_Word>(std::lround(number));
    return sane_control_option(h_, opt.first, SANE_ACTION_SET_VALUE, &w, nullptr) == SANE_STATUS_GOOD;
  }

 private:
  SANE_Handle h_;
  Watch& watch_;
};

// The program's choice for every option the device has, in the matchers' order.
void set_options(Device& dev, const ScanOptions& scan) {
  Chosen chosen;
  for (const OptionMatcher& matcher : option_matchers()) {
    const auto opt = dev.option(matcher.name);
    if (!opt) continue;
    auto value = matcher.choose(Device::allowed(opt->second), scan, chosen);
    if (value && dev.set(*opt, *value)) chosen.emplace(matcher.name, std::move(*value));
  }
}

std::optional<Frame::Kind> kind_of(SANE_Frame format) {
  switch (format) {
    case SANE_FRAME_GRAY: return Frame::Kind::Gray;
    case SANE_FRAME_RGB: return Frame::Kind::Rgb;
    case SANE_FRAME_RED: return Frame::Kind::Red;
    case SANE_FRAME_GREEN: return Frame::Kind::Green;
    case SANE_FRAME_BLUE: return Frame::Kind::Blue;
    default: return std::nullopt;
  }
}

Result<std::vector<Frame>> scan_locked(Watch& watch, const std::string& id, const ScanOptions& scan) {
  SANE_Handle h = nullptr;
  if (SANE_Status s = sane_open(id.c_str(), &h); s != SANE_STATUS_GOOD)
    return std::unexpected(status_text("open " + id, s));
  Device dev(h, watch);
  watch.touch();
  set_options(dev, scan);

  std::vector<Frame> frames;
  std::vector<std::uint8_t> buf(1 << 16);
  std::size_t total = 0;
  for (;;) {
    if (SANE_Status s = sane_start(h); s != SANE_STATUS_GOOD) return std::unexpected(status_text("scan", s));
    watch.touch();
    SANE_Parameters p{};
    if (SANE_Status s = sane_get_parameters(h, &p); s != SANE_STATUS_GOOD)
      return std::unexpected(status_text("scan", s));
    const auto kind = kind_of(p.format);
    if (!kind) return std::unexpected("scan: unsupported frame format");
    Frame frame{.kind = *kind,
                .depth = p.depth,
                .pixels_per_line = p.pixels_per_line,
                .bytes_per_line = p.bytes_per_line,
                .data = {},
                .lines = p.lines};
    if (std::string why = check_parameters(frame); !why.empty()) return std::unexpected("scan: " + why);
    if (p.lines > 0) frame.data.reserve(static_cast<std::size_t>(p.lines) * static_cast<std::size_t>(p.bytes_per_line));
    for (;;) {
      SANE_Int len = 0;
      const SANE_Status s = sane_read(h, buf.data(), static_cast<SANE_Int>(buf.size()), &len);
      if (s == SANE_STATUS_EOF) break;
      if (s != SANE_STATUS_GOOD) return std::unexpected(status_text("scan", s));
      if (len > 0) {
        total += static_cast<std::size_t>(len);
        if (total > kMaxPageBytes) return std::unexpected("scan: the page is too large");
        frame.data.insert(frame.data.end(), buf.begin(), buf.begin() + len);
        watch.touch();
      }
    }
    frames.push_back(std::move(frame));
    if (p.last_frame || frames.size() >= 3) break;
    // A cancel between the frames of a three-pass page ends it here.
    if (watch.cancel_requested()) return std::unexpected("scan: cancelled");
  }
  return frames;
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

Result<std::vector<Scanner>> list_scanners(const SystemServiceOptions& options) {
  Listings& l = listings();
  std::unique_lock lock(l.m);
  // Join a listing still running rather than enter the library beside it.
  std::shared_ptr<Listing> listing = l.running;
  if (!listing) {
    listing = std::make_shared<Listing>();
    const auto busy_wait = options.scan_stall_timeout;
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
  const bool finished = l.cv.wait_for(lock, options.scanner_list_timeout, [&] { return listing->done; });
  --listing->waiting;
  if (finished && (listing->result || listing->library_answered)) return listing->result;
  // Slow backends (network ones that wait for replies) can take longer than
  // the bound every time: the list the previous listing brought late stands in.
  if (l.late && Clock::now() - l.late_at <= options.scanner_list_reuse) return *l.late;
  if (finished) return listing->result;
  return std::unexpected("list scanners: no answer within " + std::to_string(options.scanner_list_timeout.count()) +
                         " ms");
}

Result<std::vector<Frame>> scan_frames(const std::string& scanner_id, const ScanOptions& scan,
                                       const SystemServiceOptions& options, std::stop_token stop) {
  if (scanner_id.empty()) return std::unexpected("no scanner given");
  return run_watched<std::vector<Frame>>(
      sane_lock(),
      [scanner_id, scan](Watch& watch) {
        ensure_sane();
        return scan_locked(watch, scanner_id, scan);
      },
      WatchLimits{options.scan_stall_timeout, options.scan_cancel_grace, std::move(stop)}, "scan", "vimo-scan-page");
}

}  // namespace os_actions::printing::sane
