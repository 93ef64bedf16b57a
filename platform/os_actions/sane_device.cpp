// libsane, in the scanner helper process: the listing and the batch, one
// call into the library at a time (the helper's one working thread), with
// sane_cancel from the thread that reads the program's requests.
#include "os_actions/sane_device.h"

#include <sane/sane.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "os_actions/sane_options.h"

namespace os_actions::printing::sane {
namespace {

namespace proto = scanner_protocol;

std::string status_text(std::string_view what, SANE_Status status) {
  return std::string(what) + ": " + sane_strstatus(status);
}

// One open device; closes itself.
class Device {
 public:
  using Option = std::pair<SANE_Int, const SANE_Option_Descriptor*>;

  // sane_cancel may be called from another thread while a read blocks.
  Device(SANE_Handle h, Canceller& canceller, std::uint64_t scan) : h_(h), canceller_(canceller) {
    canceller_.bind(scan, h);
  }
  ~Device() {
    // Waits for a cancel from the other thread to return: the handle must outlive it.
    canceller_.unbind();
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
  Canceller& canceller_;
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

// How a status ends a batch; `at_start` says it came from sane_start before
// the first frame of a page, where "no documents" is the feeder's end.
proto::BatchEndMessage end_of(SANE_Status s, std::uint32_t pages, bool at_start, bool cancelled) {
  BatchEnd end = BatchEnd::Failed;
  if (cancelled || s == SANE_STATUS_CANCELLED) {
    end = BatchEnd::Cancelled;
  } else if (s == SANE_STATUS_NO_DOCS && at_start) {
    end = pages == 0 ? BatchEnd::FeederEmpty : BatchEnd::Done;
  } else if (s == SANE_STATUS_JAMMED) {
    end = BatchEnd::Jammed;
  } else if (s == SANE_STATUS_COVER_OPEN) {
    end = BatchEnd::CoverOpen;
  }
  return {static_cast<std::uint8_t>(end), pages,
          end == BatchEnd::Cancelled ? "scan: cancelled" : status_text("scan", s)};
}

proto::BatchEndMessage failed(std::uint32_t pages, std::string why) {
  return {static_cast<std::uint8_t>(BatchEnd::Failed), pages, "scan: " + std::move(why)};
}

// One page's frames into `out`; nothing when the page is whole, else how the
// batch ends.
std::optional<proto::BatchEndMessage> scan_page(SANE_Handle h, std::uint64_t scan, Canceller& canceller,
                                                BatchOutput& out, std::uint32_t pages) {
  std::size_t total = 0;
  for (int frames = 0;; ++frames) {
    if (SANE_Status s = sane_start(h); s != SANE_STATUS_GOOD)
      return end_of(s, pages, frames == 0, canceller.cancelled(scan));
    SANE_Parameters p{};
    if (SANE_Status s = sane_get_parameters(h, &p); s != SANE_STATUS_GOOD)
      return end_of(s, pages, false, canceller.cancelled(scan));
    const auto kind = kind_of(p.format);
    if (!kind) return failed(pages, "unsupported frame format");
    const Frame frame{.kind = *kind,
                      .depth = p.depth,
                      .pixels_per_line = p.pixels_per_line,
                      .bytes_per_line = p.bytes_per_line,
                      .data = {},
                      .lines = p.lines};
    if (std::string why = check_parameters(frame); !why.empty()) return failed(pages, why);
    out.frame_start(frame);
    for (;;) {
      const std::span<std::uint8_t> buf = out.buffer().subspan(proto::kHeaderBytes);
      SANE_Int len = 0;
      const SANE_Status s = sane_read(h, buf.data(), static_cast<SANE_Int>(buf.size()), &len);
      if (s == SANE_STATUS_EOF) break;
      if (s != SANE_STATUS_GOOD) return end_of(s, pages, false, canceller.cancelled(scan));
      if (len <= 0) continue;
      total += static_cast<std::size_t>(len);
      if (total > kMaxPageBytes) return failed(pages, "the page is too large");
      out.data(static_cast<std::size_t>(len));
    }
    if (p.last_frame || frames + 1 >= 3) return std::nullopt;
    // A cancel between the frames of a three-pass page ends it here.
    if (canceller.cancelled(scan)) return end_of(SANE_STATUS_CANCELLED, pages, false, true);
  }
}

}  // namespace

void init() {
  SANE_Int version = 0;
  sane_init(&version, nullptr);
}

// Some backends (the network eSCL one among them) add every device once more
// on each enumeration within one process: one entry per device name.
Result<std::vector<Scanner>> list_devices() {
  const SANE_Device** list = nullptr;
  if (SANE_Status s = sane_get_devices(&list, SANE_FALSE); s != SANE_STATUS_GOOD)
    return std::unexpected(status_text("list scanners", s));
  std::vector<Scanner> out;
  for (const SANE_Device** d = list; d && *d; ++d) {
    const std::string id = (*d)->name ? (*d)->name : "";
    if (std::any_of(out.begin(), out.end(), [&](const Scanner& s) { return s.id == id; })) continue;
    const std::string vendor = (*d)->vendor ? (*d)->vendor : "";
    const std::string model = (*d)->model ? (*d)->model : "";
    std::string name = vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
    out.push_back(Scanner{.id = id, .name = name.empty() ? id : name});
  }
  return out;
}

std::uint64_t Canceller::asked() {
  std::lock_guard lock(m_);
  return ++latest_;
}

void Canceller::cancel() {
  std::lock_guard lock(m_);
  cancelled_ = latest_;
  if (handle_ && running_ == latest_) sane_cancel(static_cast<SANE_Handle>(handle_));
}

bool Canceller::cancelled(std::uint64_t scan) {
  std::lock_guard lock(m_);
  return cancelled_ == scan;
}

void Canceller::bind(std::uint64_t scan, void* handle) {
  std::lock_guard lock(m_);
  running_ = scan;
  handle_ = handle;
}

void Canceller::unbind() {
  std::lock_guard lock(m_);
  running_ = 0;
  handle_ = nullptr;
}

proto::BatchEndMessage scan_batch(const proto::ScanRequest& request, std::uint64_t scan, Canceller& canceller,
                                  BatchOutput& out) {
  if (request.scanner_id.empty()) return failed(0, "no scanner given");
  SANE_Handle h = nullptr;
  if (SANE_Status s = sane_open(request.scanner_id.c_str(), &h); s != SANE_STATUS_GOOD) {
    auto end = end_of(s, 0, false, false);
    end.detail = status_text("open " + request.scanner_id, s);
    return end;
  }
  Device dev(h, canceller, scan);
  const ScanOptions options{.resolution_dpi = request.resolution_dpi,
                            .colour_mode = static_cast<ColourMode>(request.colour_mode),
                            .source = static_cast<PaperSource>(request.source)};
  set_options(dev, options);
  // A flatbed holds one sheet; a feeder is read until it runs out.
  const bool feeder = options.source != PaperSource::Flatbed;
  for (std::uint32_t pages = 0;; ++pages) {
    if ((request.max_pages != 0 && pages >= request.max_pages) || (!feeder && pages >= 1))
      return {static_cast<std::uint8_t>(BatchEnd::Done), pages, {}};
    if (canceller.cancelled(scan)) return end_of(SANE_STATUS_CANCELLED, pages, false, true);
    if (auto end = scan_page(h, scan, canceller, out, pages)) return std::move(*end);
    out.page_end();
  }
}

}  // namespace os_actions::printing::sane
