// libFuzzer target for the words the program and its scanner helper
// exchange, both ways: any bytes either side may receive must decode to a
// message or to nothing, never past their bounds, and whatever decodes must
// encode back to the very same bytes (one spelling per message, so neither
// side can be told one thing and check another).
//
// Input: a stream of messages as they cross the socket, header and body,
// read until the bytes run out.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "os_actions/sane_frames.h"
#include "os_actions/scanner_protocol.h"

namespace {

namespace proto = os_actions::printing::scanner_protocol;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// The body of an encoded message: its header said how long it is.
std::span<const std::uint8_t> body_of(const std::vector<std::uint8_t>& message) {
  require(message.size() >= proto::kHeaderBytes);
  const auto header = proto::decode_header(std::span<const std::uint8_t, proto::kHeaderBytes>(message.data(), 8));
  require(header.has_value());
  require(header->length == message.size() - proto::kHeaderBytes);
  return std::span<const std::uint8_t>(message).subspan(proto::kHeaderBytes);
}

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

void check(proto::Kind kind, std::span<const std::uint8_t> body) {
  switch (kind) {
    case proto::Kind::Scan:
      if (auto m = proto::decode_scan(body)) {
        require(m->scanner_id.size() <= proto::kMaxText && m->colour_mode <= 2 && m->source <= 2);
        require(same(body_of(proto::encode_scan(*m)), body));
      }
      break;
    case proto::Kind::Devices:
      if (auto m = proto::decode_devices(body)) {
        require(m->devices.size() <= proto::kMaxDevices);
        require(same(body_of(proto::encode_devices(*m)), body));
      }
      break;
    case proto::Kind::ListFailed:
      if (auto m = proto::decode_list_failed(body)) require(same(body_of(proto::encode_list_failed(*m)), body));
      break;
    case proto::Kind::FrameStart:
      if (auto m = proto::decode_frame_start(body)) {
        require(m->data.empty());
        require(same(body_of(proto::encode_frame_start(*m)), body));
        // What the program does next with it: judged before anything is allocated.
        const std::string why = os_actions::printing::sane::check_parameters(*m);
        if (why.empty() && m->lines > 0)
          require(static_cast<std::uint64_t>(m->lines) * static_cast<std::uint64_t>(m->bytes_per_line) <=
                  os_actions::printing::sane::kMaxPageBytes);
      }
      break;
    case proto::Kind::BatchEnd:
      if (auto m = proto::decode_batch_end(body)) {
        require(m->end <= 5);
        require(same(body_of(proto::encode_batch_end(*m)), body));
      }
      break;
    case proto::Kind::List:
    case proto::Kind::Cancel:
    case proto::Kind::PageEnd:
    case proto::Kind::Data: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  while (in.size() >= proto::kHeaderBytes) {
    const auto header = proto::decode_header(in.first<proto::kHeaderBytes>());
    in = in.subspan(proto::kHeaderBytes);
    if (!header) {
      continue;  // a side that reads this ends the exchange; the rest is tried as a new stream
    }
    require(header->length <= (header->kind == proto::Kind::Data ? proto::kMaxData : proto::kMaxControl));
    const std::size_t length = std::min<std::size_t>(header->length, in.size());
    check(header->kind, in.first(length));
    in = in.subspan(length);
  }
  return 0;
}
