// A small HTTP/1.1 client for one POST per device, multiplexed with poll():
// libcups' own exchange blocks on each connection for its whole timeout
// (and waits for "100 Continue"), so asking hundreds of printers through it
// takes threads or rounds.
#include "os_actions/device_poll.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace os_actions::printing::device_poll {
namespace {

using Clock = std::chrono::steady_clock;

// Descriptors kept open at once; a very large server's devices are asked
// as earlier ones finish, still within the one deadline.
constexpr std::size_t kMaxOpen = 256;
// An answer larger than this is not a printer's status.
constexpr std::size_t kMaxAnswer = 1 << 20;

// The resolved form of one polled URI: the socket address to connect to, plus the Host header
// value and request path that go into the POST line.
struct Target {
  sockaddr_storage addr{};
  socklen_t addr_len = 0;
  std::string host_header;
  std::string resource;
};

// Returns nothing for any URI that cannot be polled directly, so ask_all leaves that device's
// answer null and never opens a socket for it.
std::optional<Target> target_of(const std::string& uri) {
  char scheme[32], userpass[256], host[256], resource[1024];
  int port = 0;
  if (httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, userpass, sizeof userpass, host,
                      sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
    return std::nullopt;
  // Only the plain "ipp" scheme is accepted, since the request goes out as unencrypted HTTP, and
  // the port must fit in 1..65535.
  if (std::string_view(scheme) != "ipp" || port <= 0 || port > 65535) return std::nullopt;
  addrinfo hints{};
  // AI_NUMERICHOST makes getaddrinfo fail on names instead of doing a blocking DNS lookup, so only
  // literal addresses reach the poll loop.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host, service.c_str(), &hints, &found) != 0 || !found) return std::nullopt;
  Target t;
  std::memcpy(&t.addr, found->ai_addr, found->ai_addrlen);
  t.addr_len = found->ai_addrlen;
  const bool v6 = found->ai_family == AF_INET6;
  freeaddrinfo(found);
  t.host_header = (v6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + service;
  // An empty path from the URI becomes "/" so the request line stays valid.
  t.resource = *resource ? resource : "/";
  return t;
}

// Write callback for ippWriteIO: appends each encoded piece to the std::string given as context
// and reports all bytes as taken.
ssize_t append_to_string(void* context, ipp_uchar_t* data, size_t length) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), length);
  return static_cast<ssize_t>(length);
}

// Read cursor over an already received body; `at` counts bytes handed to ippReadIO so far.
struct Reader {
  const std::string* data;
  std::size_t at = 0;
};

// Gives out at most the bytes still unread. Once `at` reaches the end it returns 0, which ends
// ippReadIO's input.
ssize_t read_from_string(void* context, ipp_uchar_t* buffer, size_t length) {
  auto* r = static_cast<Reader*>(context);
  const std::size_t n = std::min(length, r->data->size() - r->at);
  std::memcpy(buffer, r->data->data() + r->at, n);
  r->at += n;
  return static_cast<ssize_t>(n);
}

// Serialises the request into a string. An empty result means encoding failed, and start_next
// skips that device.
std::string encoded(ipp_t* request) {
  std::string body;
  ipp_state_t state;
  do {
    state = ippWriteIO(&body, append_to_string, 1, nullptr, request);
  } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
  return state == IPP_STATE_DATA ? body : std::string();
}

// Parses a whole IPP body. A null Ipp is returned on any parse error, so the caller stores no
// answer.
ipp_io::Ipp decoded(const std::string& body) {
  Reader reader{&body};
  ipp_io::Ipp answer(ippNew());
  ipp_state_t state;
  do {
    state = ippReadIO(&reader, read_from_string, 1, nullptr, answer.get());
  } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR);
  if (state != IPP_STATE_DATA) return nullptr;
  return answer;
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The chunked body in `raw`, once its last chunk has arrived.
std::optional<std::string> dechunked(std::string_view raw) {
  std::string body;
  std::size_t at = 0;
  while (true) {
    const std::size_t eol = raw.find("\r\n", at);
    if (eol == std::string_view::npos) return std::nullopt;
    std::size_t size = 0;
    const std::string_view line = raw.substr(at, eol - at);
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
    if (ec != std::errc() || end == line.data()) return std::nullopt;
    at = eol + 2;
    // The zero-size chunk ends the body; any trailer headers after it are never read.
    if (size == 0) return body;
    // Too large a chunk, or one whose data and CRLF have not all arrived, yields nothing, meaning
    // "not complete yet".
    if (size > kMaxAnswer || raw.size() < at + size + 2) return std::nullopt;
    body.append(raw.substr(at, size));
    at += size + 2;
  }
}

// One in-flight exchange: `out` holds the full request, headers and body, `sent` counts bytes
// already written, and `in` gathers raw response bytes.
struct Pending {
  std::size_t index = 0;
  int fd = -1;
  bool connected = false;
  std::string out;
  std::size_t sent = 0;
  std::string in;
};

// Setting fd to -1 also marks the entry as done, which is what the erase_if in ask_all removes on.
void close_fd(Pending& p) {
  if (p.fd >= 0) ::close(p.fd);
  p.fd = -1;
}

}  // namespace

// True exactly when target_of accepts the URI: ipp scheme, valid port, numeric host.
bool can_poll(const std::string& uri) { return target_of(uri).has_value(); }

// Returns nothing while more bytes are needed. A default HttpAnswer means the peer closed early or
// sent a malformed head; either way the wait is over.
std::optional<HttpAnswer> complete_answer(const std::string& all, bool closed) {
  // An interim "100 Continue" may come first, though none was asked for.
  std::string_view received = all;
  std::size_t head_end = received.find("\r\n\r\n");
  // Each interim 100 head is dropped whole, so the next "\r\n\r\n" marks the end of the real
  // response head.
  while (head_end != std::string::npos && received.starts_with("HTTP/1.1 100")) {
    received.remove_prefix(head_end + 4);
    head_end = received.find("\r\n\r\n");
  }
  if (head_end == std::string::npos) return closed ? std::optional<HttpAnswer>(HttpAnswer{}) : std::nullopt;
  const std::string_view head(received.data(), head_end);
  std::string_view rest(received.data() + head_end + 4, received.size() - head_end - 4);
  HttpAnswer a;
  // "HTTP/1.1 200 OK"
  if (!head.starts_with("HTTP/1.") || head.size() < 12) return HttpAnswer{};
  // In "HTTP/1.1 200 OK" the characters at offsets 9..11 are "200"; if they don't parse, status
  // keeps its default.
  std::from_chars(head.data() + 9, head.data() + 12, a.status);
  std::optional<std::size_t> length;
  bool chunked = false;
  // Header lines are scanned from the first CRLF, which skips the status line; a line with no
  // colon is ignored.
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos) {
    const std::size_t next = head.find("\r\n", at + 2);
    const std::string_view line = head.substr(at + 2, next == std::string_view::npos ? head.npos : next - at - 2);
    at = next;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = lower(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (name == "content-length") {
      std::size_t n = 0;
      if (std::from_chars(value.data(), value.data() + value.size(), n).ec == std::errc()) length = n;
    } else if (name == "transfer-encoding") {
      chunked = lower(value).find("chunked") != std::string::npos;
    } else if (name == "content-type") {
      a.content_type = lower(value);
    }
  }
  if (chunked) {
    auto body = dechunked(rest);
    if (!body) return closed ? std::optional<HttpAnswer>(HttpAnswer{}) : std::nullopt;
    a.body = std::move(*body);
    return a;
  }
  if (length) {
    // With Content-Length, extra bytes past the stated length are dropped.
    if (rest.size() < *length) return closed ? std::optional<HttpAnswer>(HttpAnswer{}) : std::nullopt;
    a.body = std::string(rest.substr(0, *length));
    return a;
  }
  // With neither length nor chunking, the body runs until the peer closes, which the "Connection:
  // close" header in the request allows.
  if (!closed) return std::nullopt;
  a.body = std::string(rest);
  return a;
}

// Answers line up with `uris` by index. Any device that was unreachable, failed, sent a non-IPP
// reply or ran past the deadline keeps a null entry.
std::vector<ipp_io::Ipp> ask_all(const std::vector<std::string>& uris,
                                 const std::function<ipp_t*(const std::string&)>& make_request,
                                 Clock::time_point deadline) {
  std::vector<ipp_io::Ipp> answers(uris.size());
  std::vector<Target> targets(uris.size());
  std::vector<std::size_t> waiting;
  for (std::size_t i = 0; i < uris.size(); ++i) {
    if (auto t = target_of(uris[i])) {
      targets[i] = std::move(*t);
      waiting.push_back(i);
    }
  }
  // Reversed so that pop_back in start_next starts devices in their original order.
  std::reverse(waiting.begin(), waiting.end());
  std::vector<Pending> open;

  const auto start_next = [&] {
    while (open.size() < kMaxOpen && !waiting.empty()) {
      const std::size_t i = waiting.back();
      waiting.pop_back();
      const Target& t = targets[i];
      ipp_io::Ipp request(make_request(uris[i]));
      const std::string body = encoded(request.get());
      // An encoding or socket failure drops just that device and moves on to the next waiting one.
      if (body.empty()) continue;
      Pending p;
      p.index = i;
      p.fd = ::socket(t.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (p.fd < 0) continue;
      p.out = "POST " + t.resource + " HTTP/1.1\r\nHost: " + t.host_header +
              "\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\nConnection: close\r\n\r\n" + body;
      const int rc = ::connect(p.fd, reinterpret_cast<const sockaddr*>(&t.addr), t.addr_len);
      // A non-blocking connect usually returns EINPROGRESS; the poll loop then confirms the
      // connect through SO_ERROR.
      if (rc == 0) {
        p.connected = true;
      } else if (errno != EINPROGRESS) {
        close_fd(p);
        continue;
      }
      open.push_back(std::move(p));
    }
  };

  start_next();
  std::vector<pollfd> fds;
  while (!open.empty()) {
    // duration_cast truncates, so the +1 in poll's timeout keeps poll from waking just short of
    // the deadline and spinning.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    fds.clear();
    for (const Pending& p : open)
      fds.push_back(pollfd{p.fd, static_cast<short>(p.connected && p.sent == p.out.size() ? POLLIN : POLLOUT), 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno != EINTR) break;
    for (std::size_t k = 0; k < open.size(); ++k) {
      Pending& p = open[k];
      const short got = fds[k].revents;
      if (!got) continue;
      bool finished = false;
      // The first event on a pending connect is checked with SO_ERROR: zero means connected,
      // anything else ends this device.
      if (!p.connected) {
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
          finished = true;
        } else {
          p.connected = true;
        }
      }
      // Sending goes on across several poll rounds until `sent` reaches the full request size;
      // only then is the fd polled for input.
      if (!finished && p.connected && p.sent < p.out.size() && (got & POLLOUT)) {
        const ssize_t n = ::send(p.fd, p.out.data() + p.sent, p.out.size() - p.sent, MSG_NOSIGNAL);
        if (n > 0)
          p.sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
          finished = true;
      } else if (!finished && p.sent == p.out.size() && (got & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[16384];
        const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, 0);
        if (n > 0) p.in.append(buffer, static_cast<std::size_t>(n));
        const bool closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
        // Past kMaxAnswer the device is abandoned with no answer.
        if (p.in.size() > kMaxAnswer) {
          finished = true;
        } else if (auto http = complete_answer(p.in, closed)) {
          // Only a 200 with an application/ipp body is decoded; other statuses end the exchange
          // with a null answer.
          if (http->status == 200 && http->content_type.starts_with("application/ipp"))
            answers[p.index] = decoded(http->body);
          finished = true;
        } else if (closed) {
          finished = true;
        }
      } else if (!finished && (got & (POLLERR | POLLHUP | POLLNVAL))) {
        finished = true;
      }
      if (finished) close_fd(p);
    }
    // Finished entries are pruned before start_next refills the free slots up to kMaxOpen.
    std::erase_if(open, [](const Pending& p) { return p.fd < 0; });
    start_next();
  }
  // The deadline: whatever has not answered is given up, its socket closed.
  for (Pending& p : open) close_fd(p);
  return answers;
}

}  // namespace os_actions::printing::device_poll
