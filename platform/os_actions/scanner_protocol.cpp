// Encoding and decoding the scanner helper's messages: little-endian
// numbers, texts as a 4-byte length and their bytes.
#include "os_actions/scanner_protocol.h"

#include <algorithm>
#include <cstring>

namespace os_actions::printing::scanner_protocol {
namespace {

// Builds one message: the constructor leaves room for the header, the fields append little-endian
// after it, and done() writes a header whose length counts only the body. done() hands the bytes
// away, so each Writer makes one message.
class Writer {
 public:
  explicit Writer(Kind kind) : kind_(kind) { bytes_.resize(kHeaderBytes); }
  Writer& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  // Low byte first, so u32(0x01020304) appends 04 03 02 01; the signed forms append the same bit
  // pattern as their unsigned casts.
  Writer& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
  Writer& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
  Writer& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Writer& i64(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    return u32(static_cast<std::uint32_t>(u)).u32(static_cast<std::uint32_t>(u >> 32));
  }
  // Longer texts are cut to the bound the reader accepts.
  Writer& text(const std::string& s) {
    // Cut so that Reader::text, which rejects a length above kMaxText, still accepts the message.
    const std::size_t n = std::min<std::size_t>(s.size(), kMaxText);
    u32(static_cast<std::uint32_t>(n));
    bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    return *this;
  }
  // The body length is only known once every field is appended, which is why the header is filled
  // in last, over the placeholder bytes.
  std::vector<std::uint8_t> done() {
    const auto header = encode_header({kind_, static_cast<std::uint32_t>(bytes_.size() - kHeaderBytes)});
    std::memcpy(bytes_.data(), header.data(), kHeaderBytes);
    return std::move(bytes_);
  }

 private:
  Kind kind_;
  std::vector<std::uint8_t> bytes_;
};

// Reads a body in order. A short read clears ok_ and every later read then returns 0 or an empty
// text, so callers read all fields and check once at the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> body) : body_(body) {}
  bool ok() const { return ok_; }
  // Every byte read and nothing wrong on the way.
  bool finished() const { return ok_ && at_ == body_.size(); }

  std::uint8_t u8() {
    if (!ok_ || at_ >= body_.size()) {
      ok_ = false;
      return 0;
    }
    return body_[at_++];
  }
  std::uint16_t u16() {
    // Kept in its own statement because the two operands of | may be evaluated in either order,
    // which could swap the bytes.
    const std::uint16_t lo = u8();
    return static_cast<std::uint16_t>(lo | (std::uint16_t{u8()} << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t lo = u16();
    return lo | (std::uint32_t{u16()} << 16);
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() {
    const std::uint64_t lo = u32();
    return static_cast<std::int64_t>(lo | (std::uint64_t{u32()} << 32));
  }
  std::string text() {
    const std::uint32_t n = u32();
    // A length is refused when an earlier read failed, when it is above kMaxText or when fewer
    // bytes remain than it claims; at_ never passes the body's size, so the subtraction cannot
    // wrap.
    if (!ok_ || n > kMaxText || n > body_.size() - at_) {
      ok_ = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(body_.data() + at_), n);
    at_ += n;
    return s;
  }

 private:
  std::span<const std::uint8_t> body_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Kinds that carry no body get 0, so a header that claims one is rejected. The final return only
// covers values outside the enumeration.
std::uint32_t bound_of(Kind kind) {
  switch (kind) {
    case Kind::List:
    case Kind::Cancel:
    case Kind::PageEnd: return 0;
    case Kind::Data: return kMaxData;
    case Kind::Scan:
    case Kind::Devices:
    case Kind::ListFailed:
    case Kind::FrameStart:
    case Kind::BatchEnd: return kMaxControl;
  }
  return 0;
}

// Run before any cast result is trusted: a number that is none of the listed kinds gives false.
bool known(std::uint32_t kind) {
  switch (static_cast<Kind>(kind)) {
    case Kind::List:
    case Kind::Scan:
    case Kind::Cancel:
    case Kind::Devices:
    case Kind::ListFailed:
    case Kind::FrameStart:
    case Kind::Data:
    case Kind::PageEnd:
    case Kind::BatchEnd: return true;
  }
  return false;
}

}  // namespace

// Kind comes first, then length, four bytes each. Unknown kinds and lengths above their kind's
// bound give nullopt.
std::optional<Header> decode_header(std::span<const std::uint8_t, kHeaderBytes> bytes) {
  Reader r(bytes);
  const std::uint32_t kind = r.u32();
  const std::uint32_t length = r.u32();
  if (!known(kind)) return std::nullopt;
  const Header header{static_cast<Kind>(kind), length};
  if (length > bound_of(header.kind)) return std::nullopt;
  return header;
}

// Byte i of each field is its value shifted right by 8*i, so kind 2 with length 300 gives 02 00 00
// 00 2C 01 00 00.
std::array<std::uint8_t, kHeaderBytes> encode_header(Header header) {
  std::array<std::uint8_t, kHeaderBytes> out{};
  const auto kind = static_cast<std::uint32_t>(header.kind);
  for (int i = 0; i < 4; ++i) {
    out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kind >> (8 * i));
    out[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(header.length >> (8 * i));
  }
  return out;
}

std::vector<std::uint8_t> encode_list() { return Writer(Kind::List).done(); }
std::vector<std::uint8_t> encode_cancel() { return Writer(Kind::Cancel).done(); }
std::vector<std::uint8_t> encode_page_end() { return Writer(Kind::PageEnd).done(); }

// Field order must match decode_scan exactly.
std::vector<std::uint8_t> encode_scan(const ScanRequest& request) {
  return Writer(Kind::Scan)
      .text(request.scanner_id)
      .u16(request.resolution_dpi)
      .u8(request.colour_mode)
      .u8(request.source)
      .u32(request.max_pages)
      .done();
}

std::vector<std::uint8_t> encode_devices(const DeviceList& list) {
  Writer w(Kind::Devices);
  // At most kMaxDevices are sent, the count decode_devices accepts.
  const std::size_t n = std::min<std::size_t>(list.devices.size(), kMaxDevices);
  w.i64(list.finished_ns).u32(static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) w.text(list.devices[i].id).text(list.devices[i].name);
  return w.done();
}

std::vector<std::uint8_t> encode_list_failed(const std::string& text) {
  return Writer(Kind::ListFailed).text(text).done();
}

std::vector<std::uint8_t> encode_frame_start(const sane::Frame& f) {
  return Writer(Kind::FrameStart)
      .u8(static_cast<std::uint8_t>(f.kind))
      .i32(f.depth)
      .i32(f.pixels_per_line)
      .i32(f.bytes_per_line)
      .i32(f.lines)
      .done();
}

std::vector<std::uint8_t> encode_batch_end(const BatchEndMessage& end) {
  return Writer(Kind::BatchEnd).u8(end.end).u32(end.pages).text(end.detail).done();
}

std::optional<ScanRequest> decode_scan(std::span<const std::uint8_t> body) {
  Reader r(body);
  ScanRequest out;
  out.scanner_id = r.text();
  out.resolution_dpi = r.u16();
  out.colour_mode = r.u8();
  out.source = r.u8();
  out.max_pages = r.u32();
  // finished() rejects trailing bytes as well as short ones; colour_mode and source must be 0 to
  // 2.
  if (!r.finished() || out.colour_mode > 2 || out.source > 2) return std::nullopt;
  return out;
}

std::optional<DeviceList> decode_devices(std::span<const std::uint8_t> body) {
  Reader r(body);
  DeviceList out;
  out.finished_ns = r.i64();
  const std::uint32_t n = r.u32();
  if (!r.ok() || n > kMaxDevices) return std::nullopt;
  // Stops at the first failed read; finished() then turns that into nullopt.
  for (std::uint32_t i = 0; i < n && r.ok(); ++i) {
    Device d;
    d.id = r.text();
    d.name = r.text();
    out.devices.push_back(std::move(d));
  }
  if (!r.finished()) return std::nullopt;
  return out;
}

std::optional<std::string> decode_list_failed(std::span<const std::uint8_t> body) {
  Reader r(body);
  std::string text = r.text();
  if (!r.finished()) return std::nullopt;
  return text;
}

std::optional<sane::Frame> decode_frame_start(std::span<const std::uint8_t> body) {
  Reader r(body);
  const std::uint8_t kind = r.u8();
  sane::Frame f;
  f.depth = r.i32();
  f.pixels_per_line = r.i32();
  f.bytes_per_line = r.i32();
  f.lines = r.i32();
  // The kind byte is accepted only up to Blue before it is cast to Frame::Kind.
  if (!r.finished() || kind > static_cast<std::uint8_t>(sane::Frame::Kind::Blue)) return std::nullopt;
  f.kind = static_cast<sane::Frame::Kind>(kind);
  return f;
}

std::optional<BatchEndMessage> decode_batch_end(std::span<const std::uint8_t> body) {
  Reader r(body);
  BatchEndMessage out;
  out.end = r.u8();
  out.pages = r.u32();
  out.detail = r.text();
  // end is accepted from 0 to 5 only.
  if (!r.finished() || out.end > 5) return std::nullopt;
  return out;
}

}  // namespace os_actions::printing::scanner_protocol
