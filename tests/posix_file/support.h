// Folders, file contents and the saver helper, for the posix_file tests.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "posix_file/save_error.h"

namespace posix_file_test {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with all it
// holds. Mode 0755, so an unprivileged child can reach what is inside.
class Folder {
 public:
  Folder();
  ~Folder();
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

Bytes read_bytes(const std::filesystem::path& path);
// Plain write for setting a scene; fails the test on error.
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);
// `size` bytes of a pattern picked by `seed`.
Bytes pattern(std::size_t size, unsigned seed);

// Everything under a folder: relative path → kind and content ("file:" and
// the bytes, "link:" and the target, "dir", "fifo", "socket", "char" ...).
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path& folder);

// How failures of the file system are made in this run.
enum class FaultWay {
  Mount,  // a private tmpfs or read-only bind mount in our own mount namespace
  Shim,   // the LD_PRELOAD shim, where mounting is refused
};
// Decided once by main() before any thread starts: a mount namespace can
// only be entered while the process has a single thread.
void choose_fault_way();
FaultWay fault_way();
std::string fault_way_description();

// Environment for the saver that the shim reads; empty for none.
struct ShimFault {
  std::filesystem::path folder;
  std::string fault;  // see fault_shim.cpp
};

// What the saver answered.
struct SaverAnswer {
  bool saved = false;
  posix_file::SaveError error;
  std::string progress;  // the marks it wrote
  bool hung = false;     // killed after the time limit
  std::string output;
};

struct SaverRun {
  std::filesystem::path destination;
  std::filesystem::path source;
  std::size_t piece = 65536;
  std::optional<ShimFault> shim;
  bool unprivileged = false;  // drop root to "nobody" first
  std::chrono::milliseconds time_limit{10000};
};

// Runs the saver to its end (or the time limit).
SaverAnswer run_saver(const SaverRun& run);

// A saver started with a pipe on its standard output, to be read mark by mark
// and killed at a chosen moment.
class RunningSaver {
 public:
  RunningSaver(const std::filesystem::path& destination, const std::filesystem::path& source, std::size_t piece,
               long pause_us);
  ~RunningSaver();
  RunningSaver(const RunningSaver&) = delete;
  RunningSaver& operator=(const RunningSaver&) = delete;
  // Reads marks until `mark` has arrived `count` times; false at the end of
  // the output.
  bool wait_for(char mark, int count = 1);
  void kill();
  // Reaps the child; its wait status.
  int wait();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  bool reaped_ = false;
};

}  // namespace posix_file_test
