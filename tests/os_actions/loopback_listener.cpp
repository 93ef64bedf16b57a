// The listener: one poll loop over the listening socket, the connections it
// accepted and a pipe that tells it to stop.
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace os_actions::testing {

namespace {

constexpr std::string_view kHtml =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 22\r\nConnection: close\r\n\r\n"
    "<html>A router</html>\n";

}  // namespace

LoopbackListener::LoopbackListener(Mode mode) : mode_(mode) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 512) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot listen on loopback");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackListener::~LoopbackListener() {
  if (::write(stop_[1], "x", 1) < 0) {
  }
  thread_.join();
  ::close(stop_[0]);
  ::close(stop_[1]);
  ::close(listen_fd_);
}

void LoopbackListener::serve() {
  std::vector<int> clients;
  for (;;) {
    std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (int c : clients) fds.push_back({c, static_cast<short>(mode_ == Mode::Silent ? 0 : POLLIN), 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int c = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c >= 0) {
        ++connections_;
        clients.push_back(c);
      }
    }
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int c = fds[i].fd;
      char buffer[4096];
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      // The request's first bytes are enough to answer; then the connection closes.
      if (n > 0 && ::write(c, kHtml.data(), kHtml.size()) < 0) {
      }
      ::shutdown(c, SHUT_RDWR);
      ::close(c);
      std::erase(clients, c);
    }
  }
  for (int c : clients) ::close(c);
}

}  // namespace os_actions::testing
