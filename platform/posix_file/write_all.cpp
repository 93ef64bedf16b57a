// The write loop, with its rule for a write() that takes nothing.
#include "posix_file/write_all.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace posix_file {

std::expected<void, std::error_code> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // write() of more than SSIZE_MAX bytes is unspecified.
    const std::size_t request = std::min<std::size_t>(bytes.size(), SSIZE_MAX);
    const ssize_t n = ::write(fd, bytes.data(), request);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    if (n == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace posix_file
