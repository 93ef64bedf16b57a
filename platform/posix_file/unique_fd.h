// An owned file descriptor: closed exactly once, by whoever holds it last.
#pragma once

#include <system_error>

namespace posix_file {

// Move-only. Not thread-safe: one owner uses it at a time, like the
// descriptor itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes ownership of `fd`; a negative value means "none".
  explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  UniqueFd(UniqueFd&& other) noexcept;
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  // Closes the descriptor, ignoring the result: call close() wherever a
  // failure to close means lost data.
  ~UniqueFd();

  // The descriptor, still owned here; -1 when none.
  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }

  // Hands the descriptor over; the caller closes it. Afterwards this holds none.
  [[nodiscard]] int release() noexcept;

  // Closes the current descriptor (result ignored) and takes `fd`.
  void reset(int fd = -1) noexcept;

  // Closes the descriptor and reports the close error. Some file systems
  // (NFS, FUSE, quota-limited ones) report failed writes only here. The
  // descriptor is gone afterwards even on failure (Linux frees it before
  // reporting, EINTR included), so it is never closed twice. Closing none
  // succeeds. Answers no error (a false code) on success; kept free of
  // std::expected so that code built by the fuzzing compiler can hold one.
  std::error_code close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace posix_file
