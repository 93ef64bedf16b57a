// Opening a document for reading without ever waiting on something that is
// not a plain file: a FIFO with no writer or a terminal would block a read
// forever, and a device may never end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "posix_file/unique_fd.h"

namespace thumbnail {

// Bytes read, or a failure text and none.
struct Read {
  std::vector<std::uint8_t> bytes;
  std::string error;
};

class SourceFile {
 public:
  // Nothing, with `why` filled in, for anything but a regular file (after
  // following symbolic links); such a path is never opened.
  static std::optional<SourceFile> open(const std::string& path, std::string& why);

  // The size when opened.
  std::uint64_t size() const { return size_; }
  // The first `max_bytes` bytes, or the whole file when it is shorter.
  Read head(std::size_t max_bytes) const;
  // The whole file as large as it was when opened; fails when that is more
  // than `limit` bytes.
  Read all(std::size_t limit) const;
  // Hands the descriptor over; this file holds none afterwards.
  posix_file::UniqueFd release() { return std::move(fd_); }

 private:
  SourceFile(posix_file::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  posix_file::UniqueFd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace thumbnail
