// A document to print, opened once when it is picked: its preview and its
// job read this one open file, so what is printed is what was previewed,
// and a change made to the file since is seen rather than printed unseen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "posix_file/unique_fd.h"
#include "thumbnail/thumbnail.h"

namespace pagora {

class OpenedDocument {
 public:
  // Opens `path` for reading without waiting on anything that is not a
  // plain file; nothing when it cannot be opened, `not_a_file` set when it
  // is a folder, a device or a pipe (which are never read).
  static std::shared_ptr<const OpenedDocument> open(const std::string& path, bool& not_a_file);

  int fd() const { return fd_.get(); }
  // "/proc/self/fd/N": this same open file, for readers that take a path.
  std::string reading_path() const;
  // Whether it now holds other content than when it was opened: another
  // size or time of last change. A rename or a replacement at its path is
  // no change: the open file is still what was shown.
  bool changed() const;

 private:
  OpenedDocument(posix_file::UniqueFd fd, std::uint64_t size, std::int64_t modified_ns)
      : fd_(std::move(fd)), size_(size), modified_ns_(modified_ns) {}
  posix_file::UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::int64_t modified_ns_ = 0;
};

using SharedDocument = std::shared_ptr<const OpenedDocument>;

// Where the document stands before Print: checked and fit to send, or why not.
enum class DocumentCheck : std::uint8_t {
  Checking,
  Ready,
  Unreadable,  // it could not be opened or read
  NotAFile,    // a folder, a device or a pipe
  Empty,
  Password,     // a PDF that needs its password
  NoPrinting,   // a PDF whose permissions forbid printing
  Unsupported,  // a kind of file the print service does not convert
  Unchecked,    // the check could not run
  Changed,      // changed since it was previewed
};

// What the preview worker found: the picture, the check, and the open file
// the job will read.
struct Previewed {
  thumbnail::Result picture;
  DocumentCheck check = DocumentCheck::Unchecked;
  SharedDocument document;
};

}  // namespace pagora
