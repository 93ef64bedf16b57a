// Saves the content of one file over another through AtomicFile, in pieces,
// the way the program saves a document while it is being made.
//
//   posix_file_saver DESTINATION SOURCE PIECE_BYTES [PAUSE_MICROSECONDS]
//
// Writes progress marks on standard output as it goes, unbuffered, so that a
// test can stop it at a chosen moment: 'o' once the temporary file exists,
// '.' after each piece, 'c' just before commit(), 'd' after it. The last line
// is "saved" or "failed REASON ERRNO STEP" (the enum values as numbers).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "posix_file/atomic_file.h"

namespace {

void mark(char c) { (void)::write(STDOUT_FILENO, &c, 1); }

int report(const posix_file::SaveError& error) {
  std::printf("\nfailed %d %d %d\n", static_cast<int>(error.reason), error.error.value(), static_cast<int>(error.step));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s DESTINATION SOURCE PIECE_BYTES [PAUSE_MICROSECONDS]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary | std::ios::ate);
  std::vector<std::uint8_t> content(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()));
  const std::size_t piece = std::strtoull(argv[3], nullptr, 10);
  const long pause_us = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0;
  if (!in || piece == 0) {
    std::fprintf(stderr, "cannot read %s or no piece size\n", argv[2]);
    return 2;
  }

  auto file = posix_file::AtomicFile::create(argv[1]);
  if (!file) return report(file.error());
  mark('o');
  for (std::size_t at = 0; at < content.size(); at += piece) {
    const std::size_t n = std::min(piece, content.size() - at);
    if (auto written = file->write({content.data() + at, n}); !written) return report(written.error());
    mark('.');
    if (pause_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
  }
  mark('c');
  if (auto committed = file->commit(); !committed) return report(committed.error());
  mark('d');
  std::printf("\nsaved\n");
  return 0;
}
