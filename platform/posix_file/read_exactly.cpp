/*
 * Reads a fixed number of bytes from a pipe or socket by a steady-clock deadline, and finds a
 * helper executable relative to the running program, falling back to the installed path.
 */
#include "posix_file/read_exactly.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace posix_file {

ReadEnd read_exactly(int fd, std::span<std::uint8_t> into, std::chrono::steady_clock::time_point deadline) {
  std::uint8_t* p = into.data();
  std::size_t n = into.size();
  while (n > 0) {
    // Rounding up to whole milliseconds keeps a remaining 0.3 ms as 1, so it is still waited for.
    // Each poll waits at most 1000 ms and then the time left is worked out again: with 2500 ms
    // left, the first wait is capped at 1000.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return ReadEnd::Timeout;
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return ReadEnd::Closed;
    // The wait ran out with nothing to read; the next pass finds left <= 0 once the deadline has
    // passed and answers Timeout.
    if (ready == 0) continue;
    const ssize_t got = ::read(fd, p, n);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A read of 0 bytes is end of file: the writer closed its end.
    if (got <= 0) return ReadEnd::Closed;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return ReadEnd::Ok;
}

std::string helper_program(std::string_view name, std::string installed) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // On error (no /proc/self/exe) no candidate is tried and `installed` is answered.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& candidate :
         {exe.parent_path() / name, exe.parent_path().parent_path() / "libexec/pagora" / name})
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return installed;
}

}  // namespace posix_file
