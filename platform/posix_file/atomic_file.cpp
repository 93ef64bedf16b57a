// The temporary file, the rename and the two fsyncs.
//
// The order follows what a crash at any moment needs: the content is on disk
// (fsync of the file) before the rename can be, and the rename is on disk
// (fsync of the folder) before the save reports success. Everything works
// relative to a descriptor of the folder, so the temporary file and the
// rename stay in one folder even if its path changes meanwhile.
#include "posix_file/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <utility>

#include "posix_file/write_all.h"

namespace posix_file {
namespace {

// Pieces smaller than this are gathered before they are written: a PDF
// writer hands over objects of a few hundred bytes each.
constexpr std::size_t gather_bytes = 64 * 1024;
// As many as the kernel follows itself (Linux MAXSYMLINKS).
constexpr int max_link_hops = 40;
constexpr int temporary_name_attempts = 100;
constexpr int random_characters = 8;
// ".", the name, ".", the random characters and ".tmp" must fit in NAME_MAX (255).
constexpr std::size_t kept_name_bytes = 200;
constexpr unsigned new_file_mode = 0600;
constexpr unsigned permission_bits = 0777;

std::unexpected<SaveError> failed(int error_number, SaveStep step) {
  return std::unexpected(save_error(error_number, step));
}

struct Resolved {
  std::filesystem::path target;
  bool exists = false;
  struct stat info {};
};

// Follows symbolic links to the file that is to be replaced, without opening
// anything: lstat() only.
std::expected<Resolved, SaveError> resolve(const std::string& destination) {
  if (destination.empty()) return failed(EINVAL, SaveStep::Resolve);
  std::filesystem::path path = destination;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      // A new file; whether its folder exists shows when the folder is opened.
      if (errno == ENOENT) return Resolved{path, false, {}};
      return failed(errno, SaveStep::Resolve);
    }
    if (S_ISLNK(info.st_mode)) {
      if (hops >= max_link_hops) return failed(ELOOP, SaveStep::Resolve);
      std::error_code error;
      const std::filesystem::path link = std::filesystem::read_symlink(path, error);
      if (error) return failed(error.value(), SaveStep::Resolve);
      path = link.is_absolute() ? link : path.parent_path() / link;
      continue;
    }
    if (S_ISDIR(info.st_mode))
      return std::unexpected(SaveError{SaveReason::IsFolder, {EISDIR, std::generic_category()}, SaveStep::Resolve});
    if (!S_ISREG(info.st_mode)) {
      return std::unexpected(
          SaveError{SaveReason::NotRegularFile, {EINVAL, std::generic_category()}, SaveStep::Resolve});
    }
    // rename() would replace a file the user made read-only; writing it in
    // place would not, and neither does this.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return failed(errno, SaveStep::Resolve);
    return Resolved{path, true, info};
  }
}

// The start of `name`, at most kept_name_bytes long, not cut inside a UTF-8
// sequence.
std::string shortened(const std::string& name) {
  if (name.size() <= kept_name_bytes) return name;
  std::size_t end = kept_name_bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

std::string temporary_name_for(const std::string& name) {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string result = "." + shortened(name) + ".";
  for (int i = 0; i < random_characters; ++i) result += alphabet[pick(random)];
  return result + ".tmp";
}

}  // namespace

std::expected<AtomicFile, SaveError> AtomicFile::create(const std::string& destination) {
  auto resolved = resolve(destination);
  if (!resolved) return std::unexpected(resolved.error());

  AtomicFile file;
  file.target_ = resolved->target.string();
  file.name_ = resolved->target.filename().string();
  if (file.name_.empty() || file.name_ == "." || file.name_ == "..") {
    return std::unexpected(SaveError{SaveReason::IsFolder, {EISDIR, std::generic_category()}, SaveStep::Resolve});
  }
  if (resolved->exists) {
    file.existing_ =
        Existing{static_cast<unsigned>(resolved->info.st_mode), static_cast<unsigned>(resolved->info.st_uid),
                 static_cast<unsigned>(resolved->info.st_gid)};
  }

  std::filesystem::path folder = resolved->target.parent_path();
  if (folder.empty()) folder = ".";
  file.folder_.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!file.folder_.valid() && errno == EACCES) {
    // A folder we may write but not list (mode -wx): it can hold the new
    // file, but an O_PATH descriptor cannot be fsynced.
    file.folder_.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    file.folder_syncable_ = false;
  }
  if (!file.folder_.valid()) return failed(errno, SaveStep::Resolve);

  for (int attempt = 0; attempt < temporary_name_attempts; ++attempt) {
    std::string name = temporary_name_for(file.name_);
    const int fd =
        ::openat(file.folder_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, new_file_mode);
    if (fd >= 0) {
      file.file_.reset(fd);
      file.temporary_name_ = std::move(name);
      return file;
    }
    if (errno != EEXIST) return failed(errno, SaveStep::Create);
  }
  return failed(EEXIST, SaveStep::Create);
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      folder_syncable_(other.folder_syncable_),
      target_(std::move(other.target_)),
      name_(std::move(other.name_)),
      temporary_name_(std::exchange(other.temporary_name_, {})),
      existing_(other.existing_),
      buffer_(std::move(other.buffer_)),
      failure_(other.failure_),
      committed_(other.committed_) {}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this != &other) {
    discard();
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    folder_syncable_ = other.folder_syncable_;
    target_ = std::move(other.target_);
    name_ = std::move(other.name_);
    temporary_name_ = std::exchange(other.temporary_name_, {});
    existing_ = other.existing_;
    buffer_ = std::move(other.buffer_);
    failure_ = other.failure_;
    committed_ = other.committed_;
  }
  return *this;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
  file_.reset();
  if (!temporary_name_.empty() && folder_.valid()) ::unlinkat(folder_.get(), temporary_name_.c_str(), 0);
  temporary_name_.clear();
}

std::expected<void, SaveError> AtomicFile::fail(SaveError error) {
  discard();
  failure_ = error;
  return std::unexpected(std::move(error));
}

std::expected<void, SaveError> AtomicFile::flush() {
  if (buffer_.empty()) return {};
  const auto written = write_all(file_.get(), buffer_);
  buffer_.clear();
  if (!written) return fail(save_error(written.error().value(), SaveStep::Write));
  return {};
}

std::expected<void, SaveError> AtomicFile::write(std::span<const std::uint8_t> bytes) {
  if (failure_) return std::unexpected(*failure_);
  if (committed_ || !file_.valid()) return failed(EBADF, SaveStep::Write);
  if (buffer_.size() + bytes.size() <= gather_bytes) {
    if (buffer_.capacity() < gather_bytes) buffer_.reserve(gather_bytes);
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return {};
  }
  if (auto flushed = flush(); !flushed) return flushed;
  if (bytes.size() < gather_bytes) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return {};
  }
  if (const auto written = write_all(file_.get(), bytes); !written) {
    return fail(save_error(written.error().value(), SaveStep::Write));
  }
  return {};
}

std::expected<void, SaveError> AtomicFile::commit() {
  if (failure_) return std::unexpected(*failure_);
  if (committed_ || !file_.valid()) return failed(EBADF, SaveStep::Write);
  if (auto flushed = flush(); !flushed) return flushed;

  // Best effort, like the editors: only root may give a file away, and a
  // file system without modes (FAT) refuses fchmod. Either leaves the new
  // file owned by us, or at 0600: never more open than asked.
  unsigned mode = new_file_mode;
  if (existing_) {
    mode = existing_->mode & permission_bits;
    if (existing_->owner != ::geteuid() || existing_->group != ::getegid()) {
      if (::fchown(file_.get(), existing_->owner, existing_->group) != 0) {
        (void)::fchown(file_.get(), static_cast<uid_t>(-1), existing_->group);
      }
    }
  }
  (void)::fchmod(file_.get(), mode);

  while (::fsync(file_.get()) != 0) {
    if (errno != EINTR) return fail(save_error(errno, SaveStep::Sync));
  }
  if (const auto closed = file_.close()) return fail(save_error(closed.value(), SaveStep::Close));
  if (::renameat(folder_.get(), temporary_name_.c_str(), folder_.get(), name_.c_str()) != 0) {
    return fail(save_error(errno, SaveStep::Rename));
  }
  temporary_name_.clear();
  committed_ = true;

  if (folder_syncable_) {
    while (::fsync(folder_.get()) != 0) {
      if (errno == EINTR) continue;
      // Some file systems cannot sync a folder at all; that is not a
      // failure of this save.
      if (errno == EINVAL || errno == ENOTSUP) break;
      const SaveError error = save_error(errno, SaveStep::SyncFolder);
      folder_.reset();
      failure_ = error;
      return std::unexpected(error);
    }
  }
  folder_.reset();
  return {};
}

std::expected<void, SaveError> atomic_replace(const std::string& destination, std::span<const std::uint8_t> bytes) {
  auto file = AtomicFile::create(destination);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write(bytes); !written) return written;
  return file->commit();
}

}  // namespace posix_file
