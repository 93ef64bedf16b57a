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

// How long commit() takes (fsync, close, rename, fsync of the folder), from
// the saver's marks of one uninterrupted save.
Micros timed_commit(const fs::path& destination, const fs::path& source) {
  RunningSaver saver(destination, source, piece_bytes, pause_between_pieces_us);
  EXPECT_TRUE(saver.wait_for('c'));
  const auto committing = Clock::now();
  EXPECT_TRUE(saver.wait_for('d'));
  const auto done = Clock::now();
  const int status = saver.wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return std::chrono::duration_cast<Micros>(done - committing);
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

  // The shortest of two, so that a moment of load does not push the kills
  // past the end.
  Micros commit_time = Micros::max();
  for (int i = 0; i < 2; ++i) {
    write_bytes(destination, old_pdf);
    commit_time = std::min(commit_time, timed_commit(destination, base / "new.pdf"));
    ASSERT_TRUE(read_bytes(destination) == new_pdf) << "an uninterrupted save did not leave the new document";
  }

  const int pieces = static_cast<int>((new_pdf.size() + piece_bytes - 1) / piece_bytes);
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  int before_rename = 0, after_rename = 0, finished_first = 0, temporary_left = 0;
  for (int kill = 0; kill < kills; ++kill) {
    write_bytes(destination, old_pdf);
    RunningSaver saver(destination, base / "new.pdf", piece_bytes, pause_between_pieces_us);
    // Every third kill aims at commit(), where the rename is, up to half its
    // time again past its end; the others after a random piece of the
    // writing, so the moments follow the progress however loaded the machine.
    const bool in_commit = kill % 3 == 2;
    const int after_pieces = std::uniform_int_distribution<int>(0, pieces)(random);
    const Micros span = in_commit ? commit_time * 3 / 2 : Micros(2 * pause_between_pieces_us);
    const Micros delay{std::uniform_int_distribution<long>(0, std::max<long>(span.count(), 1))(random)};
    const bool reached = in_commit ? saver.wait_for('c') : saver.wait_for('o') && saver.wait_for('.', after_pieces);
    ASSERT_TRUE(reached) << "the saver ended early";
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
      ADD_FAILURE() << "kill " << kill << " ("
                    << (in_commit ? "in commit" : "after " + std::to_string(after_pieces) + " pieces") << ", then "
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
      "[ kills    ] %d kills (seed %u; %d pieces, commit took %lld us): %d before the rename (old document), %d after "
      "it (new document), %d of those finished before the signal; %d temporary files left by killed saves\n",
      kills, seed, pieces, static_cast<long long>(commit_time.count()), before_rename, after_rename, finished_first,
      temporary_left);
  EXPECT_EQ(before_rename + after_rename, kills);
  EXPECT_GT(before_rename, 0);
}

}  // namespace
}  // namespace posix_file_test
