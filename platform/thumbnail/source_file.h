// Opening a document for reading without ever waiting on something that is
// not a plain file: a FIFO with no writer or a terminal would block a read
// forever, and a device may never end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace thumbnail {

class SourceFile {
 public:
  // Fails for anything but a regular file (after following symbolic links),
  // without opening it.
  static std::expected<SourceFile, std::string> open(const std::string& path);

  SourceFile(SourceFile&& other) noexcept;
  SourceFile& operator=(SourceFile&& other) noexcept;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  std::uint64_t size() const { return size_; }
  // The first `max_bytes` bytes, or the whole file when it is shorter.
  std::expected<std::vector<std::uint8_t>, std::string> head(std::size_t max_bytes) const;
  // The whole file as large as it was when opened; fails when that is more
  // than `limit` bytes.
  std::expected<std::vector<std::uint8_t>, std::string> all(std::size_t limit) const;
  // Hands the descriptor over; the caller closes it.
  int release();

 private:
  SourceFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace thumbnail
