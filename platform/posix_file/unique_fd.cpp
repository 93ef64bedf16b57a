// Closing, once.
#include "posix_file/unique_fd.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace posix_file {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) reset(std::exchange(other.fd_, -1));
  return *this;
}

UniqueFd::~UniqueFd() { reset(); }

int UniqueFd::release() noexcept { return std::exchange(fd_, -1); }

void UniqueFd::reset(int fd) noexcept {
  const int old = std::exchange(fd_, fd < 0 ? -1 : fd);
  if (old >= 0 && old != fd_) ::close(old);
}

std::error_code UniqueFd::close() noexcept {
  const int old = std::exchange(fd_, -1);
  if (old < 0) return {};
  // Never retried: after EINTR the descriptor is already released, and its
  // number may belong to another thread's new file by now.
  if (::close(old) != 0) return std::error_code(errno, std::generic_category());
  return {};
}

}  // namespace posix_file
