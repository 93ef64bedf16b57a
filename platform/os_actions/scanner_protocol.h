// The words the program and its scanner helper (the process that holds
// libsane) exchange over their socket. Every message is a header (its kind
// and the length of what follows, 4 bytes each, little-endian) and a body.
// Both sides decode what the other sends as untrusted: a helper's memory may
// have been overwritten by a backend, and a program that is not ours may
// speak to a helper. Plain functions, free of <expected> (the fuzzing
// compiler's library has none).
//
//   program -> helper   List | Scan | Cancel
//   helper -> program   Devices | ListFailed            (answering List)
//                       { FrameStart Data* }+ PageEnd  (each page of a Scan)
//                       BatchEnd                        (ending a Scan)
// A Cancel stops the Scan under way (which still ends with its BatchEnd) and
// is ignored when none is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os_actions/sane_frames.h"

namespace os_actions::printing::scanner_protocol {

enum class Kind : std::uint32_t {
  List = 1,
  Scan = 2,
  Cancel = 3,
  Devices = 16,
  ListFailed = 17,
  FrameStart = 18,
  Data = 19,
  PageEnd = 20,
  BatchEnd = 21,
};

inline constexpr std::size_t kHeaderBytes = 8;
// A Data body: the helper sends a page in pieces no larger than this.
inline constexpr std::uint32_t kMaxData = std::uint32_t{1} << 20;
// Any other body: a device list, a failure text, a frame's parameters.
inline constexpr std::uint32_t kMaxControl = std::uint32_t{1} << 16;
// Within a list: devices, and the bytes of one name.
inline constexpr std::uint32_t kMaxDevices = 256;
inline constexpr std::uint32_t kMaxText = 4096;

struct Header {
  Kind kind = Kind::List;
  std::uint32_t length = 0;
};

// The header of a message, or nothing when the kind is unknown or the length
// above the kind's bound (checked before anything is allocated for the body).
std::optional<Header> decode_header(std::span<const std::uint8_t, kHeaderBytes> bytes);
std::array<std::uint8_t, kHeaderBytes> encode_header(Header header);

// The program's scan options as the service has them (printing.h), in
// numbers: resolution_dpi, then ColourMode and PaperSource codes.
struct ScanRequest {
  std::string scanner_id;
  std::uint16_t resolution_dpi = 300;
  std::uint8_t colour_mode = 0;  // 0..2
  std::uint8_t source = 0;       // 0..2
  std::uint32_t max_pages = 0;   // 0: until the feeder is empty
};

struct Device {
  std::string id;
  std::string name;
};

struct DeviceList {
  // When the listing ended, on the machine's monotonic clock (both processes
  // share it): a caller tells a list brought late from one made for it.
  std::int64_t finished_ns = 0;
  std::vector<Device> devices;
};

// How a batch ended; the codes of printing.h's BatchEnd.
struct BatchEndMessage {
  std::uint8_t end = 0;  // 0..5
  std::uint32_t pages = 0;
  std::string detail;
};

// Whole messages, header included.
std::vector<std::uint8_t> encode_list();
std::vector<std::uint8_t> encode_cancel();
std::vector<std::uint8_t> encode_scan(const ScanRequest& request);
std::vector<std::uint8_t> encode_devices(const DeviceList& list);
std::vector<std::uint8_t> encode_list_failed(const std::string& text);
std::vector<std::uint8_t> encode_frame_start(const sane::Frame& parameters);  // its data not included
std::vector<std::uint8_t> encode_page_end();
std::vector<std::uint8_t> encode_batch_end(const BatchEndMessage& end);

// Bodies; nothing when the body is malformed: short, long, a count or a
// text above its bound, a code outside its range, or bytes left over.
std::optional<ScanRequest> decode_scan(std::span<const std::uint8_t> body);
std::optional<DeviceList> decode_devices(std::span<const std::uint8_t> body);
std::optional<std::string> decode_list_failed(std::span<const std::uint8_t> body);
// A frame's parameters, its data empty. Parameters that make no page
// (sane::check_parameters) decode all the same: judging them is the caller's.
std::optional<sane::Frame> decode_frame_start(std::span<const std::uint8_t> body);
std::optional<BatchEndMessage> decode_batch_end(std::span<const std::uint8_t> body);

}  // namespace os_actions::printing::scanner_protocol
