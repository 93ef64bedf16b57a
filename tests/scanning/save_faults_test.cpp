// Saving the scanned document onto a file system that fails, through the
// program's own save path (a child process under a shim that makes writes
// under one folder fail as a full disk or a read-only folder would): the
// notice says why in the user's words, the old document is untouched, and
// nothing is left beside it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The child's notice, or why there was none.
std::string save_under(const fs::path& folder, const std::string& fault, const fs::path& destination) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string command = "env LD_PRELOAD='" + std::string(SAVE_FAULT_SHIM) + "' POSIX_FILE_FAULT_FOLDER='" +
                              folder.string() + "' POSIX_FILE_FAULT='" + fault + "' ASAN_OPTIONS='" +
                              (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0' '" + SAVE_CHILD +
                              "' '" + destination.string() + "'";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return "no child";
  std::string text;
  std::array<char, 512> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), out)) text += buffer.data();
  const int status = ::pclose(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + std::to_string(status);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(SaveFaults, AFullDiskOrAReadOnlyFolderKeepsTheOldDocumentAndSaysWhy) {
  std::string templ = (fs::temp_directory_path() / "pagora-save-faults-XXXXXX").string();
  ASSERT_NE(::mkdtemp(templ.data()), nullptr);
  const fs::path dir = templ;
  const fs::path old = dir / "Letter.pdf";
  const std::string old_document = "%PDF-1.7 the old letter, which must survive";
  struct Case {
    const char* what;
    std::string fault;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"the disk fills up after 4 KiB", "space 4096 28",
       "Could not save scanned document\tThe disk is full. Free some space or choose another location."},
      {"a read-only file system", "create 30",
       "Could not save scanned document\tPagora may not save there. Choose another location."},
      {"a folder we may not write", "create 13",
       "Could not save scanned document\tPagora may not save there. Choose another location."},
  };
  for (const auto& c : cases) {
    std::ofstream(old, std::ios::binary | std::ios::trunc) << old_document;
    EXPECT_EQ(save_under(dir, c.fault, old), c.notice) << c.what;
    EXPECT_EQ(read(old), old_document) << c.what;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"Letter.pdf"}) << c.what;
  }
  // Without a fault the same path replaces it.
  EXPECT_EQ(save_under(dir, "none", old), "Scanned document saved\tSaved Letter.pdf.");
  EXPECT_TRUE(read(old).starts_with("%PDF-1.7"));
  EXPECT_NE(read(old), old_document);
  fs::remove_all(dir);
}

}  // namespace
