// The program's side of the preview helper.
#include "thumbnail/preview_child.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <new>

#include "posix_file/read_exactly.h"
#include "posix_file/unique_fd.h"
#include "thumbnail/preview_answer.h"
#include "thumbnail/source_file.h"

extern char** environ;

namespace thumbnail {

using detail::Outcome;

namespace {

using Clock = std::chrono::steady_clock;

bool read_exactly(int fd, std::uint8_t* p, std::size_t n, Clock::time_point deadline) {
  return posix_file::read_exactly(fd, {p, n}, deadline) == posix_file::ReadEnd::Ok;
}

// A descriptor at 10 or above, so that the helper's 3 and 4 can be set
// from them in any order.
posix_file::UniqueFd high(int fd) { return posix_file::UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 10)); }

}  // namespace

std::string default_preview_helper() {
  return posix_file::helper_program("pagora-preview", PAGORA_PREVIEW_HELPER_INSTALLED);
}

Outcome PreviewChildren::draw(const std::string& path, Category category, std::uint32_t size) {
  if (size == 0) return Outcome::failure("no room for a preview");
  std::string why;
  auto file = SourceFile::open(path, why);
  if (!file) return Outcome::failure(why);
  const posix_file::UniqueFd document = high(file->release().get());
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return Outcome::failure("no pipe for the preview helper");
  const posix_file::UniqueFd answer(ends[0]);
  posix_file::UniqueFd writer = high(ends[1]);
  ::close(ends[1]);
  if (!document.valid() || !writer.valid()) return Outcome::failure("no descriptor for the preview helper");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, document.get(), 3);
  posix_spawn_file_actions_adddup2(&actions, writer.get(), 4);
  // The helper starts with no signal blocked and every one at its default,
  // whatever the thread that starts it had.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::array<std::string, 6> args{helper_,
                                  std::to_string(static_cast<int>(category)),
                                  std::to_string(size),
                                  std::to_string(::getpid()),
                                  std::to_string(limits_.address_space),
                                  std::to_string(limits_.cpu.count())};
  std::array<char*, 7> argv{};
  for (std::size_t i = 0; i < args.size(); ++i) argv[i] = args[i].data();
  pid_t pid = 0;
  int rc = 0;
  {
    std::lock_guard lock(m_);
    rc = ::posix_spawn(&pid, helper_.c_str(), &actions, &attr, argv.data(), environ);
    if (rc == 0) live_.push_back(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Only the helper holds the writing end now: its end is the answer's end.
  writer.reset();
  if (rc != 0) return Outcome::failure("the preview helper could not be started");

  const auto deadline = Clock::now() + limits_.wall;
  Outcome outcome = Outcome::failure("the preview helper gave no picture");
  std::array<std::uint8_t, preview_answer::kHeaderBytes> head{};
  if (read_exactly(answer.get(), head.data(), head.size(), deadline)) {
    if (const auto header = preview_answer::read_header(head, size)) {
      try {
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(header->pixel_bytes);
        if (read_exactly(answer.get(), pixels->data(), pixels->size(), deadline)) {
          outcome = {PreviewImage{header->width, header->height, std::move(pixels)}, {}};
        }
      } catch (const std::bad_alloc&) {
        outcome = Outcome::failure("not enough memory for the preview");
      }
    }
  }
  // Done with it whatever it was doing: a helper that has answered exits
  // by itself, one that has not is stopped here.
  {
    std::lock_guard lock(m_);
    std::erase(live_, pid);
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return outcome;
}

void PreviewChildren::stop_all() {
  std::lock_guard lock(m_);
  for (const pid_t pid : live_) ::kill(pid, SIGKILL);
}

std::vector<pid_t> PreviewChildren::running() const {
  std::lock_guard lock(m_);
  return live_;
}

}  // namespace thumbnail
