// A save killed at any moment leaves the destination whole: the old PDF or
// the new one, byte for byte, never a mixture, a prefix or nothing.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "pdf_fixture.h"
#include "posix_file/atomic_file.h"
#include "support.h"

namespace posix_file_test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

constexpr int kills = 30;
// Pieces as a document writer hands them over, with a pause between them
// as if each were being made: the write then lasts long enough to be hit
// anywhere along it.
constexpr std::size_t piece_bytes = 64 * 1024;
constexpr long pause_between_pieces_us = 150;

bool qpdf_accepts(const fs::path& file) {
  const std::string command = "qpdf --check '" + file.string() + "' > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Timing {
  Micros writing{0};     // from the temporary file's creation to commit()
  Micros committing{0};  // commit(): fsync, close, rename, fsync of the folder
};

// One save run to its end, timed from its progress marks.
Timing timed_save(const fs::path& destination, const fs::path& source) {
  RunningSaver saver(destination, source, piece_bytes, pause_between_pieces_us);
  Timing timing;
  EXPECT_TRUE(saver.wait_for('o'));
  const auto opened = Clock::now();
  EXPECT_TRUE(saver.wait_for('c'));
  const auto committing = Clock::now();
  EXPECT_TRUE(saver.wait_for('d'));
  const auto done = Clock::now();
  const int status = saver.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  timing.writing = std::chrono::duration_cast<Micros>(committing - opened);
  timing.committing = std::chrono::duration_cast<Micros>(done - committing);
  return timing;
}

TEST(AtomicFileKill, AKilledSaveLeavesTheOldOrTheNewDocumentWhole) {
  Folder base;
  const Bytes old_pdf = make_pdf(6, 10'000, 1);
  const Bytes new_pdf = make_pdf(8, 12'000, 2);
  ASSERT_GT(new_pdf.size(), 4'000'000u);
  write_bytes(base / "old.pdf", old_pdf);
  write_bytes(base / "new.pdf", new_pdf);
  ASSERT_TRUE(qpdf_accepts(base / "old.pdf")) << "the old test document is not a valid PDF";
  ASSERT_TRUE(qpdf_accepts(base / "new.pdf")) << "the new test document is not a valid PDF";

  const fs::path docs = base / "docs";
  fs::create_directory(docs);
  const fs::path destination = docs / "scan.pdf";

  // How long the phases take on this machine now; the kills are spread over them.
  Timing longest;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(posix_file::atomic_replace(destination.string(), old_pdf));
    const Timing t = timed_save(destination, base / "new.pdf");
    ASSERT_TRUE(read_bytes(destination) == new_pdf) << "an uninterrupted save did not leave the new document";
    longest.writing = std::max(longest.writing, t.writing);
    longest.committing = std::max(longest.committing, t.committing);
  }

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  int before_rename = 0, after_rename = 0, finished_first = 0, temporary_left = 0;
  for (int kill = 0; kill < kills; ++kill) {
    write_bytes(destination, old_pdf);
    RunningSaver saver(destination, base / "new.pdf", piece_bytes, pause_between_pieces_us);
    // Every third kill aims at commit(), where the rename is; the others
    // anywhere in the writing. Past the measured end, so some land after it.
    const bool in_commit = kill % 3 == 2;
    const Micros span = in_commit ? longest.committing * 3 / 2 : longest.writing * 11 / 10;
    const Micros delay{std::uniform_int_distribution<long>(0, std::max<long>(span.count(), 1))(random)};
    ASSERT_TRUE(saver.wait_for(in_commit ? 'c' : 'o')) << "the saver ended early";
    std::this_thread::sleep_for(delay);
    saver.kill();
    const int status = saver.wait();
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) ++finished_first;

    const Bytes now = read_bytes(destination);
    if (now == old_pdf) {
      ++before_rename;
    } else if (now == new_pdf) {
      ++after_rename;
    } else {
      ADD_FAILURE() << "kill " << kill << " (" << (in_commit ? "in commit" : "while writing") << ", after "
                    << delay.count() << " us, seed " << seed << ") left " << now.size()
                    << " bytes that are neither document";
    }
    for (const auto& entry : fs::directory_iterator(docs)) {
      if (entry.path() == destination) continue;
      ++temporary_left;
      fs::remove(entry.path());
    }
  }
  std::printf(
      "[ kills    ] %d kills (seed %u; writing took %lld us, commit %lld us): %d before the rename (old document), "
      "%d after it (new document), %d of those finished before the signal; %d temporary files left by killed "
      "saves\n",
      kills, seed, static_cast<long long>(longest.writing.count()), static_cast<long long>(longest.committing.count()),
      before_rename, after_rename, finished_first, temporary_left);
  EXPECT_EQ(before_rename + after_rename, kills);
  EXPECT_GT(before_rename, 0);
}

}  // namespace
}  // namespace posix_file_test
