// Loaded with LD_PRELOAD into the saver where no file system can be mounted:
// makes the system calls on files under one folder fail as a full disk, a
// read-only folder or a failing device would. Everything else passes through.
//
// POSIX_FILE_FAULT_FOLDER  absolute folder whose files fail
// POSIX_FILE_FAULT         one of
//   "space BYTES ERRNO"  writes succeed until BYTES in all, then a short
//                        write, then ERRNO (a disk filling up)
//   "fsync ERRNO"        fsync() fails
//   "close ERRNO"        close() closes, then reports ERRNO
//   "create ERRNO"       opening with O_CREAT fails
//   "zero"               write() returns 0 and sets no errno
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Kind { None, Space, Fsync, Close, Create, Zero };

struct Config {
  Kind kind = Kind::None;
  long long space = 0;
  int error_number = 0;
  std::string folder;
};

const Config& config() {
  static const Config loaded = [] {
    Config c;
    const char* folder = std::getenv("POSIX_FILE_FAULT_FOLDER");
    const char* fault = std::getenv("POSIX_FILE_FAULT");
    if (folder == nullptr || fault == nullptr) return c;
    c.folder = folder;
    char word[16] = {};
    long long a = 0;
    int b = 0;
    const int fields = std::sscanf(fault, "%15s %lld %d", word, &a, &b);
    const std::string kind = fields >= 1 ? word : "";
    if (kind == "space" && fields == 3) {
      c = Config{Kind::Space, a, b, folder};
    } else if (kind == "zero") {
      c.kind = Kind::Zero;
    } else if (fields == 2 && (kind == "fsync" || kind == "close" || kind == "create")) {
      c.kind = kind == "fsync" ? Kind::Fsync : kind == "close" ? Kind::Close : Kind::Create;
      c.error_number = static_cast<int>(a);
    }
    return c;
  }();
  return loaded;
}

std::atomic<long long> written_so_far{0};

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool under_folder(const std::string& path) {
  const std::string& folder = config().folder;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string path_of_fd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool fd_under_folder(int fd) {
  const int saved = errno;
  const bool result = under_folder(path_of_fd(fd));
  errno = saved;
  return result;
}

bool creates_under_folder(int dirfd, const char* name, int flags) {
  if ((flags & O_CREAT) == 0 || name == nullptr) return false;
  const int saved = errno;
  std::string path;
  if (name[0] == '/') {
    path = name;
  } else if (dirfd == AT_FDCWD) {
    char cwd[4096];
    path = std::string(::getcwd(cwd, sizeof cwd) ? cwd : "") + "/" + name;
  } else {
    path = path_of_fd(dirfd) + "/" + name;
  }
  errno = saved;
  return under_folder(path);
}

int open_through(const char* real, int dirfd, const char* name, int flags, mode_t mode) {
  if (config().kind == Kind::Create && creates_under_folder(dirfd, name, flags)) {
    errno = config().error_number;
    return -1;
  }
  using OpenAt = int (*)(int, const char*, int, ...);
  return next<OpenAt>(real)(dirfd, name, flags, mode);
}

mode_t mode_argument(int flags, va_list& arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = next<Write>("write");
  const Config& c = config();
  if ((c.kind == Kind::Space || c.kind == Kind::Zero) && size > 0 && fd_under_folder(fd)) {
    if (c.kind == Kind::Zero) return 0;
    const long long left = c.space - written_so_far.load();
    if (left <= 0) {
      errno = c.error_number;
      return -1;
    }
    const ssize_t n = real(fd, data, std::min<size_t>(size, static_cast<size_t>(left)));
    if (n > 0) written_so_far += n;
    return n;
  }
  return real(fd, data, size);
}

int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = next<Fsync>("fsync");
  if (config().kind == Kind::Fsync && fd_under_folder(fd)) {
    errno = config().error_number;
    return -1;
  }
  return real(fd);
}

int close(int fd) {
  using Close = int (*)(int);
  static const Close real = next<Close>("close");
  if (config().kind == Kind::Close && fd_under_folder(fd)) {
    real(fd);
    errno = config().error_number;
    return -1;
  }
  return real(fd);
}

int open(const char* name, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_through("openat", AT_FDCWD, name, flags, mode);
}

int open64(const char* name, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_through("openat64", AT_FDCWD, name, flags, mode);
}

int openat(int dirfd, const char* name, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_through("openat", dirfd, name, flags, mode);
}

int openat64(int dirfd, const char* name, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = mode_argument(flags, arguments);
  va_end(arguments);
  return open_through("openat64", dirfd, name, flags, mode);
}

}  // extern "C"
