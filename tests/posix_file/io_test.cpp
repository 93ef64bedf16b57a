// write_all and UniqueFd on real descriptors.
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "posix_file/unique_fd.h"
#include "posix_file/write_all.h"
#include "support.h"

namespace posix_file_test {
namespace {

using posix_file::UniqueFd;
using posix_file::write_all;

std::atomic<int> interrupts{0};

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// A handler installed without SA_RESTART makes a blocked write() return
// early: with the bytes written so far, or with EINTR when there were none.
// A slow reader keeps the pipe full, so the writer is blocked nearly all the
// time and both happen many times over.
TEST(WriteAll, InterruptedAndShortWritesStillDeliverEveryByteInOrder) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  UniqueFd read_end(ends[0]), write_end(ends[1]);

  struct sigaction action {};
  struct sigaction previous_action {};
  action.sa_handler = [](int) { interrupts.fetch_add(1); };
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGALRM, &action, &previous_action), 0);

  // The reader starts with the signal blocked, so every alarm lands on the writer.
  sigset_t alarm, previous_mask;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  ::pthread_sigmask(SIG_BLOCK, &alarm, &previous_mask);
  Bytes received;
  std::thread reader([&] {
    std::uint8_t chunk[4096];
    for (int i = 0;; ++i) {
      const ssize_t n = ::read(read_end.get(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      received.insert(received.end(), chunk, chunk + n);
      if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);

  const Bytes bytes = pattern(4 * 1024 * 1024, 3);
  interrupts = 0;
  itimerval every{{0, 500}, {0, 500}};
  ::setitimer(ITIMER_REAL, &every, nullptr);
  const auto written = write_all(write_end.get(), bytes);
  itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous_action, nullptr);
  const auto closed = write_end.close();
  reader.join();

  ASSERT_TRUE(written) << written.error().message();
  EXPECT_FALSE(closed) << closed.message();
  EXPECT_GT(interrupts.load(), 10) << "the writer was hardly interrupted; the test proves nothing";
  ASSERT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes) << "the bytes arrived out of order or changed";
}

// The errno of the failing write, never a success.
TEST(WriteAll, ReportsTheErrorOfTheWrite) {
  const Bytes some = pattern(100000, 4);
  struct Row {
    const char* name;
    std::function<UniqueFd()> open;
    int error_number;
  };
  int unread[2];
  ASSERT_EQ(::pipe(unread), 0);
  ::close(unread[0]);
  const Row rows[] = {
      {"a full device", [] { return UniqueFd(::open("/dev/full", O_WRONLY | O_CLOEXEC)); }, ENOSPC},
      {"a pipe nobody reads any more", [&] { return UniqueFd(unread[1]); }, EPIPE},
      {"a descriptor opened for reading", [] { return UniqueFd(::open("/dev/zero", O_RDONLY | O_CLOEXEC)); }, EBADF},
      {"a descriptor that is not open", [] { return UniqueFd(); }, EBADF},
  };
  // EPIPE instead of the signal that would end the test.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  for (const Row& row : rows) {
    UniqueFd fd = row.open();
    const auto written = write_all(fd.get(), some);
    ASSERT_FALSE(written) << row.name;
    EXPECT_EQ(written.error().value(), row.error_number) << row.name << ": " << written.error().message();
  }
  ::signal(SIGPIPE, previous);
  // Nothing to write is nothing to fail at.
  EXPECT_TRUE(write_all(-1, {}));
}

// Each descriptor is closed exactly once, by its last owner, and a close
// error reaches the caller.
TEST(UniqueFd, ClosesExactlyOnceAndReportsTheCloseError) {
  int first = -1;
  {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    first = fd.get();
    ASSERT_TRUE(fd.valid());
  }
  EXPECT_FALSE(is_open(first)) << "not closed at the end of its owner";

  UniqueFd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  UniqueFd b(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int a_fd = a.get(), b_fd = b.get();
  b = std::move(a);
  EXPECT_FALSE(is_open(b_fd)) << "the replaced descriptor leaked";
  EXPECT_TRUE(is_open(a_fd));
  EXPECT_EQ(b.get(), a_fd);
  EXPECT_FALSE(a.valid());

  const int handed = b.release();
  EXPECT_FALSE(b.valid());
  EXPECT_TRUE(is_open(handed)) << "release() closed what it handed over";

  // Closed behind its back: close() says so, and the owner is empty after.
  UniqueFd c(handed);
  ASSERT_EQ(::close(handed), 0);
  const auto closed = c.close();
  EXPECT_EQ(closed.value(), EBADF);
  EXPECT_FALSE(c.valid());
  EXPECT_FALSE(c.close()) << "closing an empty owner is no error";
}

}  // namespace
}  // namespace posix_file_test
