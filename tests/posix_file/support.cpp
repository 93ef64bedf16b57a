// Test support: folders, snapshots, the fault way, and running the saver.
#include "support.h"

#include "posix_file/atomic_file.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

extern char** environ;

namespace posix_file_test {
namespace fs = std::filesystem;

Folder::Folder() {
  // mkdtemp replaces the Xs in place, so the string's own buffer is passed and holds the real name
  // afterwards.
  std::string name = (fs::temp_directory_path() / "posix-file-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
  path_ = name;
  // mkdtemp creates the folder with mode 0700; widened so that a child running as nobody can
  // enter.
  fs::permissions(path_, fs::perms(0755));
}

Folder::~Folder() {
  std::error_code ignored;
  // Folders a test made read-only or unreachable must still go.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    // symlink_status keeps links to folders from being followed, so only folders inside this tree
    // get their modes changed.
    if (entry.symlink_status(ignored).type() == fs::file_type::directory) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

Bytes read_bytes(const fs::path& path) {
  // In one read: byte by byte, a sanitizer build takes seconds for a few MB.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  // A missing or unopenable file and an empty file both come back empty.
  Bytes bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Trimmed to what was actually read, in case the file shrank between tellg and read.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void write_bytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // A fatal assertion here returns only from this helper; the calling test goes on.
  ASSERT_TRUE(out) << "cannot write " << path;
}

Bytes pattern(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  // Keeps the low 8 bits of each 32-bit draw.
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

Snapshot snapshot(const fs::path& folder) {
  Snapshot result;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const fs::path& path = it->path();
    // Keys are relative, so snapshots of two different folders can be compared directly.
    const std::string name = path.lexically_relative(folder).string();
    switch (it->symlink_status().type()) {
      case fs::file_type::regular: {
        const Bytes bytes = read_bytes(path);
        result[name] = "file:" + std::string(bytes.begin(), bytes.end());
        break;
      }
      case fs::file_type::symlink: result[name] = "link:" + fs::read_symlink(path).string(); break;
      case fs::file_type::directory: result[name] = "dir"; break;
      case fs::file_type::fifo: result[name] = "fifo"; break;
      case fs::file_type::socket: result[name] = "socket"; break;
      case fs::file_type::character: result[name] = "char"; break;
      default: result[name] = "other"; break;
    }
  }
  // The walk stops at the first error, which is kept under this key so that the difference shows
  // in a comparison.
  if (error) result["(unreadable)"] = error.message();
  return result;
}

namespace {

// Holds until choose_fault_way() runs.
FaultWay chosen_way = FaultWay::Shim;
std::string chosen_description = "not chosen";

// Why a private mount cannot be made here, or "" when it can.
std::string mount_refusal() {
  // On success the process stays in the new, private namespace; the Mount way relies on this, so
  // this call is more than a probe.
  if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
  // Without this, mounts made here would show in the parent namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("making / private: ") + std::strerror(errno);
  }
  Folder probe;
  if (::mount("tmpfs", probe.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
    return std::string("mounting a tmpfs: ") + std::strerror(errno);
  }
  ::umount2(probe.path().c_str(), MNT_DETACH);
  return "";
}

}  // namespace

void choose_fault_way() {
  const char* forced = std::getenv("POSIX_FILE_FAULTS");
  // Only the exact value "shim" forces it; any other value falls through to probing.
  if (forced != nullptr && std::string(forced) == "shim") {
    chosen_way = FaultWay::Shim;
    chosen_description = "the LD_PRELOAD fault shim (asked for by POSIX_FILE_FAULTS=shim)";
    return;
  }
  const std::string refusal = mount_refusal();
  if (refusal.empty()) {
    chosen_way = FaultWay::Mount;
    chosen_description = "real mounts (a small tmpfs, a read-only bind mount) in a private mount namespace";
  } else {
    chosen_way = FaultWay::Shim;
    chosen_description = "the LD_PRELOAD fault shim, since mounting is refused here (" + refusal + ")";
  }
}

FaultWay fault_way() { return chosen_way; }
std::string fault_way_description() { return chosen_description; }

namespace {

struct Spawned {
  pid_t pid = -1;
  int output = -1;
};

constexpr uid_t nobody = 65534;

// What the saver prints for a failure.
void print_failure(const posix_file::SaveError& error) {
  std::printf("\nfailed %d %d %d\n", static_cast<int>(error.reason), error.error.value(), static_cast<int>(error.step));
}

// fork + execve with standard output on a pipe. Everything the child needs
// is prepared before fork(). An unprivileged child saves `content` itself
// instead, without exec: the build tree may be out of reach of "nobody".
Spawned spawn(std::vector<std::string> arguments, const std::vector<std::string>& extra_environment,
              const Bytes* unprivileged_content) {
  std::vector<std::string> environment;
  // An inherited entry is dropped when an extra entry sets the same name, and the extras are
  // appended afterwards. An inherited LD_PRELOAD, for example, is replaced rather than duplicated.
  // An entry without '=' is taken whole as its name.
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& extra : extra_environment) replaced = replaced || extra.starts_with(name + "=");
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  std::vector<char*> argv;
  // The pointers point into `arguments`, a by-value copy that the child inherits with fork.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_ends[2];
  // Both ends close on exec; dup2 gives the new standard output no such flag, so only it survives
  // execve.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  // Or the child would print what is still buffered here a second time.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    if (unprivileged_content != nullptr) {
      // Groups are dropped before the uid, since a process that is no longer root cannot change
      // them. When not root, it saves as the current user. A failed drop exits with 126, with no
      // output.
      if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
                               ::setresuid(nobody, nobody, nobody) != 0)) {
        ::_exit(126);
      }
      // arguments[1] is the destination.
      const auto saved = posix_file::atomic_replace(arguments[1], *unprivileged_content);
      if (saved) {
        std::printf("\nsaved\n");
      } else {
        print_failure(saved.error());
      }
      // _exit does not flush stdio, and a pipe is fully buffered, so without this the answer would
      // be lost.
      std::fflush(stdout);
      ::_exit(0);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  if (pid < 0) {
    ::close(pipe_ends[0]);
    return {};
  }
  return {pid, pipe_ends[0]};
}

std::vector<std::string> shim_environment(const std::optional<ShimFault>& shim) {
  if (!shim) return {};
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The sanitizer runtime wants to be first in the list of libraries; the
  // shim only passes calls on to it, so the order does not matter here.
  return {std::string("LD_PRELOAD=") + POSIX_FILE_SHIM, "POSIX_FILE_FAULT_FOLDER=" + shim->folder.string(),
          "POSIX_FILE_FAULT=" + shim->fault,
          std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

}  // namespace

SaverAnswer run_saver(const SaverRun& run) {
  SaverAnswer answer;
  // Read before fork, so the child finds the bytes in its copy of memory.
  const Bytes content = run.unprivileged ? read_bytes(run.source) : Bytes{};
  const Spawned child =
      spawn({POSIX_FILE_SAVER, run.destination.string(), run.source.string(), std::to_string(run.piece)},
            shim_environment(run.shim), run.unprivileged ? &content : nullptr);
  if (child.pid < 0) {
    answer.output = "could not start the saver";
    return answer;
  }
  const auto deadline = std::chrono::steady_clock::now() + run.time_limit;
  char buffer[4096];
  while (true) {
    // Truncating to whole milliseconds makes less than 1 ms left count as expired.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      answer.hung = true;
      ::kill(child.pid, SIGKILL);
      break;
    }
    pollfd p{child.output, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll timeout loops back to the deadline check.
    if (ready <= 0) continue;
    const ssize_t n = ::read(child.output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // Reads on to end of file rather than to "saved", so the output holds everything the child
    // wrote.
    if (n <= 0) break;
    answer.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(child.output);
  int status = 0;
  // Reaps the child even after a SIGKILL, so that it does not stay a zombie.
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }

  std::istringstream lines(answer.output);
  std::string line;
  // Marks carry no newline, so the first line is all of them: "o..cd\nsaved\n" gives "o..cd". The
  // unprivileged child writes no marks, so its progress is empty.
  std::getline(lines, answer.progress);
  std::string last;
  while (std::getline(lines, line)) {
    if (!line.empty()) last = line;
  }
  if (last == "saved") {
    answer.saved = true;
  } else {
    int reason = -1, error = 0, step = -1;
    // If neither form matches (a hang, or exit 127 or 126), `saved` stays false and `error` keeps
    // its default.
    if (std::sscanf(last.c_str(), "failed %d %d %d", &reason, &error, &step) == 3) {
      answer.error = posix_file::SaveError{static_cast<posix_file::SaveReason>(reason),
                                           std::error_code(error, std::generic_category()),
                                           static_cast<posix_file::SaveStep>(step)};
    }
  }
  return answer;
}

RunningSaver::RunningSaver(const fs::path& destination, const fs::path& source, std::size_t piece, long pause_us) {
  const Spawned child =
      spawn({POSIX_FILE_SAVER, destination.string(), source.string(), std::to_string(piece), std::to_string(pause_us)},
            {}, nullptr);
  pid_ = child.pid;
  output_ = child.output;
}

RunningSaver::~RunningSaver() {
  // An unreaped child is killed and reaped, so no saver outlives the test.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGKILL);
    wait();
  }
  if (output_ >= 0) ::close(output_);
}

bool RunningSaver::wait_for(char mark, int count) {
  char c = 0;
  while (count > 0) {
    // One byte at a time, so no mark past the wanted one is used up. Any other characters are
    // skipped, and a count of 0 returns true at once.
    const ssize_t n = ::read(output_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == mark) --count;
  }
  return true;
}

void RunningSaver::kill() {
  // Not after reaping, since the pid could by then belong to another process.
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

int RunningSaver::wait() {
  int status = 0;
  // A second call returns 0, not the status it returned the first time.
  if (pid_ <= 0 || reaped_) return status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return status;
}

}  // namespace posix_file_test
