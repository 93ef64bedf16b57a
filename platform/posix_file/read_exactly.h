// Reading a known number of bytes from a descriptor by a deadline, and
// finding a helper program of ours.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace posix_file {

enum class ReadEnd : std::uint8_t { Ok, Timeout, Closed };

// Reads exactly into.size() bytes from `fd` (a pipe or a socket) before
// `deadline`, waiting with poll so that a silent writer cannot hold the
// caller past it. Closed: the other end closed, or a read or wait failed.
ReadEnd read_exactly(int fd, std::span<std::uint8_t> into, std::chrono::steady_clock::time_point deadline);

// The helper program `name` beside this program's executable (a build tree)
// or in ../libexec/pagora from it (an installation), else `installed`.
std::string helper_program(std::string_view name, std::string installed);

}  // namespace posix_file
