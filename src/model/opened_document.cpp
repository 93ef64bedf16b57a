// Opening the picked document once.
#include "model/opened_document.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace pagora {

namespace {

// This gives the time of last change in nanoseconds, e.g. 5 s and 20 ns gives 5000000020.
// changed() compares it whole, so any difference down to the nanosecond counts.
std::int64_t modified_ns(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::shared_ptr<const OpenedDocument> OpenedDocument::open(const std::string& path, bool& not_a_file) {
  not_a_file = false;
  // Non-blocking: opening a pipe without a writer would wait for one.
  posix_file::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return nullptr;
  // The type comes from the descriptor already opened, not from the path, so it is the type of the
  // file that will be read.
  if (!S_ISREG(st.st_mode)) {
    not_a_file = true;
    return nullptr;
  }
  return std::shared_ptr<const OpenedDocument>(
      new OpenedDocument(std::move(fd), static_cast<std::uint64_t>(st.st_size), modified_ns(st)));
}

std::string OpenedDocument::reading_path() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

bool OpenedDocument::changed() const {
  struct stat st {};
  // A failed fstat counts as changed, so print_document marks the document Changed instead of
  // sending it.
  if (::fstat(fd_.get(), &st) != 0) return true;
  return static_cast<std::uint64_t>(st.st_size) != size_ || modified_ns(st) != modified_ns_;
}

}  // namespace pagora
