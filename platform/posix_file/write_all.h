// Writing a whole buffer to a descriptor.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <system_error>

namespace posix_file {

// Writes every byte of `bytes` to `fd` (I), a blocking descriptor, retrying
// short writes and writes interrupted by a signal (EINTR).
//
// The one rule for a write() that returns 0 for a non-empty request: it is an
// error, std::errc::io_error, reported at once. POSIX leaves such a return
// unexplained (errno is not set, so it is never read), and a device that
// takes nothing now will most likely take nothing on the next call either;
// retrying would spin forever.
//
// On failure some prefix of `bytes` may have been written. Other errors are
// the errno of the failing write() (ENOSPC, EIO, EPIPE, EAGAIN on a
// non-blocking descriptor ...). An empty span writes nothing and succeeds.
std::expected<void, std::error_code> write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace posix_file
