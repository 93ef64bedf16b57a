// Saving a file so that it is always either wholly the old content or wholly
// the new: the new content goes to a temporary file in the same folder, which
// then takes the old file's place in one rename().
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "posix_file/save_error.h"
#include "posix_file/unique_fd.h"

namespace posix_file {

// A save in progress: create(), write() any number of pieces, commit().
// Dropped without commit() (or after a failure) it removes its temporary
// file, and the destination stays exactly as it was. The content is never
// held in memory as a whole, so a document of any size can be written while
// it is made. Move-only; one thread at a time.
//
// What the destination may be:
//  - missing: a new file with mode 0600, provided its folder exists;
//  - a regular file: replaced; the new file keeps its permission bits (and,
//    as far as we may, its owner and group). Other names of the same file
//    (hard links) keep the old content, and extended attributes are not
//    copied. A file we may not write fails with NoPermission, although
//    rename() would let us replace it;
//  - a symbolic link: the file it points to is replaced and the link stays a
//    link, as text editors do; replacing the link itself would silently cut
//    it from whatever the user linked. A dangling link creates its target;
//  - a folder: IsFolder; a FIFO, device or socket: NotRegularFile. Neither
//    is ever opened, so nothing blocks on a FIFO without a reader.
class AtomicFile {
 public:
  // Resolves `destination` (I) and creates the temporary file beside the
  // file it names: ".NAME.RANDOM.tmp", O_EXCL, mode 0600. Fails with the
  // reason for the destination or its folder; nothing is created then.
  static std::expected<AtomicFile, SaveError> create(const std::string& destination);

  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  // Removes the temporary file unless committed.
  ~AtomicFile();

  // Appends `bytes` (I, not kept). Small pieces are gathered and written in
  // blocks, so an error may show only at a later write() or at commit().
  // After the first failure the temporary file is gone at once (freeing the
  // space it took) and every later call answers that same failure.
  std::expected<void, SaveError> write(std::span<const std::uint8_t> bytes);

  // Writes what is left, sets the mode, fsyncs and closes the temporary file
  // (a close error fails the save), renames it over the destination and
  // fsyncs the folder. On failure before the rename the destination is
  // untouched and the temporary file removed; a failure at SaveStep::SyncFolder
  // means the new content is in place but may not survive a power cut.
  // Calling write() or commit() after a successful commit() is an error
  // (Other, EBADF).
  std::expected<void, SaveError> commit();

  // The path that gets replaced: the destination with symbolic links followed.
  const std::string& target() const { return target_; }

 private:
  struct Existing {
    unsigned mode = 0;
    unsigned owner = 0;
    unsigned group = 0;
  };

  AtomicFile() = default;
  std::expected<void, SaveError> flush();
  std::expected<void, SaveError> fail(SaveError error);
  void discard() noexcept;

  UniqueFd folder_;
  UniqueFd file_;
  bool folder_syncable_ = true;
  std::string target_;
  std::string name_;
  std::string temporary_name_;  // empty once there is no temporary file to remove
  std::optional<Existing> existing_;
  std::vector<std::uint8_t> buffer_;
  std::optional<SaveError> failure_;
  bool committed_ = false;
};

// The whole of `bytes` (I) in place of `destination`, as AtomicFile does.
std::expected<void, SaveError> atomic_replace(const std::string& destination, std::span<const std::uint8_t> bytes);

}  // namespace posix_file
