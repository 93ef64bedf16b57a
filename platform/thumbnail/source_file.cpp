// Regular files only, checked before and after opening.
#include "thumbnail/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace thumbnail {

namespace {

std::string system_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::optional<SourceFile> SourceFile::open(const std::string& path, std::string& why) {
  // stat first: merely opening some devices has effects (a tape rewinds, a
  // watchdog starts), so nothing but a regular file is ever opened.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    why = system_error("cannot look at the file");
    return std::nullopt;
  }
  if (!S_ISREG(before.st_mode)) {
    why = "not a regular file";
    return std::nullopt;
  }

  // O_NONBLOCK: should the path have become a FIFO in between, opening it
  // must not wait for a writer.
  posix_file::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    why = system_error("cannot open the file");
    return std::nullopt;
  }
  struct stat after {};
  if (::fstat(fd.get(), &after) != 0 || !S_ISREG(after.st_mode) || after.st_dev != before.st_dev ||
      after.st_ino != before.st_ino) {
    why = "the file changed while it was opened";
    return std::nullopt;
  }
  return SourceFile(std::move(fd), static_cast<std::uint64_t>(after.st_size));
}

Read SourceFile::head(std::size_t max_bytes) const {
  std::vector<std::uint8_t> out(max_bytes);
  std::size_t got = 0;
  while (got < max_bytes) {
    const ssize_t n = ::pread(fd_.get(), out.data() + got, max_bytes - got, static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return {{}, system_error("cannot read the file")};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return {std::move(out), {}};
}

Read SourceFile::all(std::size_t limit) const {
  if (size_ > limit) return {{}, "the file is too large to preview"};
  // A file that grows meanwhile is read as it was when opened.
  return head(static_cast<std::size_t>(size_));
}

}  // namespace thumbnail
