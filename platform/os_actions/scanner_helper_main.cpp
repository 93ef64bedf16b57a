// pagora-scanner: the process that holds libsane for the program, so that a
// backend that crashes or hangs costs only this process. It speaks
// scanner_protocol.h on descriptor 3, a socket the program made, and ends
// when the program closes its end (or goes): the thread that reads requests
// never waits on the library, so it notices that even while a backend hangs.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "os_actions/sane_device.h"
#include "os_actions/scanner_protocol.h"

namespace {

namespace proto = os_actions::printing::scanner_protocol;
namespace sane = os_actions::printing::sane;

constexpr int kSocket = 3;

bool read_all(int fd, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// The program is gone or not listening: nothing more to do.
void write_all(const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(kSocket, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) _exit(0);
    p += put;
    n -= static_cast<std::size_t>(put);
  }
}

void send(const std::vector<std::uint8_t>& message) { write_all(message.data(), message.size()); }

struct Request {
  proto::Kind kind;
  proto::ScanRequest scan;
  std::uint64_t number = 0;
};

std::mutex m;
std::condition_variable cv;
std::deque<Request> requests;

// Reads the program's requests for ever: a List or a Scan is queued for the
// working thread, a Cancel acts at once. Ends the process when the program
// closes the socket or sends something malformed.
void read_requests(sane::Canceller& canceller) {
  std::vector<std::uint8_t> body;
  for (;;) {
    std::array<std::uint8_t, proto::kHeaderBytes> head{};
    if (!read_all(kSocket, head.data(), head.size())) _exit(0);
    const auto header = proto::decode_header(head);
    if (!header) _exit(2);
    body.resize(header->length);
    if (!read_all(kSocket, body.data(), body.size())) _exit(0);
    Request request{header->kind, {}, 0};
    switch (header->kind) {
      case proto::Kind::Cancel: canceller.cancel(); continue;
      case proto::Kind::List: break;
      case proto::Kind::Scan: {
        auto scan = proto::decode_scan(body);
        if (!scan) _exit(2);
        request.scan = std::move(*scan);
        request.number = canceller.asked();
        break;
      }
      default: _exit(2);
    }
    std::lock_guard lock(m);
    requests.push_back(std::move(request));
    cv.notify_one();
  }
}

// A batch's frames to the program as they are read: each piece of data
// leaves from the buffer the library read it into, behind its header.
class SocketOutput final : public sane::BatchOutput {
 public:
  SocketOutput() : buffer_(proto::kHeaderBytes + std::size_t{256} * 1024) {}
  void frame_start(const sane::Frame& parameters) override { send(proto::encode_frame_start(parameters)); }
  std::span<std::uint8_t> buffer() override { return buffer_; }
  void data(std::size_t length) override {
    const auto head = proto::encode_header({proto::Kind::Data, static_cast<std::uint32_t>(length)});
    std::copy(head.begin(), head.end(), buffer_.begin());
    write_all(buffer_.data(), proto::kHeaderBytes + length);
  }
  void page_end() override { send(proto::encode_page_end()); }

 private:
  std::vector<std::uint8_t> buffer_;
};

std::int64_t monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

}  // namespace

int main() {
  // A write to a program that went away fails instead of killing us mid-call.
  signal(SIGPIPE, SIG_IGN);
  // Nothing else the program had open belongs here.
  close_range(kSocket + 1, ~0U, 0);
  if (fcntl(kSocket, F_GETFD) < 0) {
    std::fputs("pagora-scanner: started by the program only\n", stderr);
    return 2;
  }
  sane::init();
  static sane::Canceller canceller;
  std::thread(read_requests, std::ref(canceller)).detach();
  SocketOutput out;
  for (;;) {
    Request request;
    {
      std::unique_lock lock(m);
      cv.wait(lock, [] { return !requests.empty(); });
      request = std::move(requests.front());
      requests.pop_front();
    }
    if (request.kind == proto::Kind::List) {
      auto list = sane::list_devices();
      if (!list) {
        send(proto::encode_list_failed(list.error()));
        continue;
      }
      proto::DeviceList answer{monotonic_ns(), {}};
      for (auto& s : *list) answer.devices.push_back({std::move(s.id), std::move(s.name)});
      send(proto::encode_devices(answer));
    } else {
      send(proto::encode_batch_end(sane::scan_batch(request.scan, request.number, canceller, out)));
    }
  }
}
