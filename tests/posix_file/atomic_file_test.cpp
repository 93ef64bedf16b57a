// Saves that fail on a real file system leave the old file as it was and no
// temporary file behind; saves that succeed leave exactly the new content.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "posix_file/atomic_file.h"
#include "support.h"

namespace posix_file_test {
namespace {

namespace fs = std::filesystem;
using posix_file::atomic_replace;
using posix_file::AtomicFile;
using posix_file::name_of;
using posix_file::SaveReason;
using posix_file::SaveStep;

constexpr std::size_t old_size = 16 * 1024;
constexpr std::size_t new_size = 1024 * 1024;

// How the file system fails for a row.
enum class Fault {
  None,
  DiskFull,  // a 64 KiB tmpfs, or the shim letting 32 KiB through
  ReadOnly,  // a read-only bind mount, or the shim refusing to create files
  Shim,      // the shim only, as the row says: what no mount can be made to do
};

struct FailureRow {
  const char* name;
  Fault fault;
  // Builds the scene in `docs` (an existing, empty folder) and names the
  // destination.
  std::function<fs::path(const fs::path& docs)> scene;
  SaveReason reason;
  int error_number;
  std::optional<SaveStep> step;
  const char* shim_fault = "";
  bool unprivileged = false;
};

fs::path old_file(const fs::path& docs) {
  write_bytes(docs / "doc.pdf", pattern(old_size, 1));
  return docs / "doc.pdf";
}

fs::path socket_at(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  ::close(fd);
  return path;
}

// Unmounts whatever a row mounted, however the row ends.
struct Mounted {
  fs::path at;
  ~Mounted() {
    if (!at.empty()) ::umount2(at.c_str(), MNT_DETACH);
  }
};

// Each row: the exact reason and errno, the whole folder (old file
// included) byte for byte as it was, and no temporary file left in it. The
// saver runs as a process of its own, so a save that blocks is killed at
// the time limit instead of hanging the test.
TEST(AtomicReplaceFailures, LeaveTheOldFileAndNoTemporaryFile) {
  const FailureRow rows[] = {
      {"the disk fills up while the content is written", Fault::DiskFull, old_file, SaveReason::DiskFull, ENOSPC,
       SaveStep::Write},
      {"a read-only folder, over an existing file", Fault::ReadOnly, old_file, SaveReason::NoPermission, EROFS, {}},
      {"a read-only folder, a new file", Fault::ReadOnly, [](const fs::path& docs) { return docs / "new.pdf"; },
       SaveReason::NoPermission, EROFS, SaveStep::Create},
      {"the folder was removed after the path was chosen", Fault::None,
       [](const fs::path& docs) {
         const fs::path chosen = old_file(docs);
         fs::remove_all(docs);
         return chosen;
       },
       SaveReason::FolderMissing, ENOENT, SaveStep::Resolve},
      {"a folder on the path is now a file", Fault::None,
       [](const fs::path& docs) {
         fs::remove_all(docs);
         write_bytes(docs, pattern(100, 2));
         return docs / "doc.pdf";
       },
       SaveReason::FolderMissing, ENOTDIR, SaveStep::Resolve},
      {"the name is a folder", Fault::None,
       [](const fs::path& docs) {
         fs::create_directory(docs / "doc.pdf");
         write_bytes(docs / "doc.pdf" / "inside.txt", pattern(100, 3));
         return docs / "doc.pdf";
       },
       SaveReason::IsFolder, EISDIR, SaveStep::Resolve},
      {"the name is a FIFO nobody reads", Fault::None,
       [](const fs::path& docs) {
         EXPECT_EQ(::mkfifo((docs / "doc.pdf").c_str(), 0644), 0);
         return docs / "doc.pdf";
       },
       SaveReason::NotRegularFile, EINVAL, SaveStep::Resolve},
      {"the name links to a device", Fault::None,
       [](const fs::path& docs) {
         fs::create_symlink("/dev/null", docs / "doc.pdf");
         return docs / "doc.pdf";
       },
       SaveReason::NotRegularFile, EINVAL, SaveStep::Resolve},
      {"the name is a socket", Fault::None, [](const fs::path& docs) { return socket_at(docs / "doc.pdf"); },
       SaveReason::NotRegularFile, EINVAL, SaveStep::Resolve},
      {"links that point at each other", Fault::None,
       [](const fs::path& docs) {
         fs::create_symlink("b.pdf", docs / "a.pdf");
         fs::create_symlink("a.pdf", docs / "b.pdf");
         return docs / "a.pdf";
       },
       SaveReason::Other, ELOOP, SaveStep::Resolve},
      {"an existing file we may not write", Fault::None,
       [](const fs::path& docs) {
         const fs::path file = old_file(docs);
         fs::permissions(file, fs::perms(0444));
         // The folder would let anyone replace it; the file's mode must not be ignored.
         fs::permissions(docs, fs::perms(0777));
         return file;
       },
       SaveReason::NoPermission, EACCES, SaveStep::Resolve, "", true},
      {"the disk fills up at fsync", Fault::Shim, old_file, SaveReason::DiskFull, ENOSPC, SaveStep::Sync, "fsync 28"},
      {"the quota runs out at the first write", Fault::Shim, old_file, SaveReason::DiskFull, EDQUOT, SaveStep::Write,
       "space 0 122"},
      {"close reports a lost write", Fault::Shim, old_file, SaveReason::Other, EIO, SaveStep::Close, "close 5"},
      {"a write that takes nothing", Fault::Shim, old_file, SaveReason::Other, EIO, SaveStep::Write, "zero"},
  };

  const bool mount = fault_way() == FaultWay::Mount;
  std::printf("[ faults   ] disk full and read-only folder made with %s\n", mount ? "mounts" : "the shim");
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    Folder base;
    const fs::path docs = base / "docs";
    fs::create_directory(docs);
    const fs::path source = base / "new.bin";
    write_bytes(source, pattern(new_size, 9));

    Mounted mounted;
    std::optional<ShimFault> shim;
    if (row.fault == Fault::DiskFull && mount) {
      ASSERT_EQ(::mount("tmpfs", docs.c_str(), "tmpfs", 0, "size=64k,mode=0755"), 0) << std::strerror(errno);
      mounted.at = docs;
    } else if (row.fault == Fault::DiskFull) {
      shim = ShimFault{docs, "space 32768 28"};
    } else if (row.fault == Fault::ReadOnly && !mount) {
      shim = ShimFault{docs, "create 30"};
    } else if (row.fault == Fault::Shim) {
      shim = ShimFault{docs, row.shim_fault};
    }
    const fs::path destination = row.scene(docs);
    if (row.fault == Fault::ReadOnly && mount) {
      ASSERT_EQ(::mount(docs.c_str(), docs.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
      mounted.at = docs;
      ASSERT_EQ(::mount(nullptr, docs.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
          << std::strerror(errno);
    }

    const Snapshot before = snapshot(base.path());
    const SaverAnswer answer = run_saver({destination, source, 65536, shim, row.unprivileged});
    const Snapshot after = snapshot(base.path());

    ASSERT_FALSE(answer.hung) << "the save blocked";
    ASSERT_FALSE(answer.saved) << "reported as saved";
    EXPECT_EQ(name_of(answer.error.reason), name_of(row.reason)) << answer.output;
    EXPECT_EQ(answer.error.error.value(), row.error_number) << answer.error.error.message();
    if (row.step) {
      EXPECT_EQ(name_of(answer.error.step), name_of(*row.step));
    }
    // The old file byte-identical, nothing new beside it.
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, content] : after) {
      const auto was = before.find(name);
      if (was == before.end()) {
        ADD_FAILURE() << "left behind: " << name;
      } else {
        EXPECT_TRUE(was->second == content) << name << " changed";
      }
    }
  }
}

// The folder goes away in the middle of a save: the rename finds no folder,
// and nothing is recreated.
TEST(AtomicFileFailures, FolderRemovedWhileWriting) {
  Folder base;
  const fs::path docs = base / "docs";
  fs::create_directory(docs);
  write_bytes(docs / "doc.pdf", pattern(old_size, 1));
  const Bytes content = pattern(new_size, 2);

  auto file = AtomicFile::create((docs / "doc.pdf").string());
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write({content.data(), content.size() / 2}));
  fs::remove_all(docs);
  ASSERT_TRUE(file->write({content.data() + content.size() / 2, content.size() / 2}));
  const auto committed = file->commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(name_of(committed.error().reason), name_of(SaveReason::FolderMissing));
  EXPECT_EQ(committed.error().error.value(), ENOENT);
  EXPECT_EQ(name_of(committed.error().step), name_of(SaveStep::Rename));
  EXPECT_FALSE(fs::exists(docs));
  // The first failure is the answer from then on.
  const auto again = file->write(content);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().error.value(), ENOENT);
}

// A link stays a link and its target gets the new content, as in a text
// editor; nothing else appears in either folder.
TEST(AtomicReplace, LinksStayLinksAndTheirTargetsGetTheContent) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link → target, relative to the folder
    std::string save_to;
    std::string replaced;
    bool target_exists = true;
  };
  const Row rows[] = {
      {"a relative link into another folder", {{"docs/link.pdf", "../real/doc.pdf"}}, "docs/link.pdf", "real/doc.pdf"},
      {"a chain of two links",
       {{"docs/a.pdf", "b.pdf"}, {"docs/b.pdf", "../real/doc.pdf"}},
       "docs/a.pdf",
       "real/doc.pdf"},
      {"an absolute link", {{"docs/abs.pdf", "(absolute)real/doc.pdf"}}, "docs/abs.pdf", "real/doc.pdf"},
      {"a dangling link creates its target",
       {{"docs/new.pdf", "../real/made.pdf"}},
       "docs/new.pdf",
       "real/made.pdf",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Folder base;
    fs::create_directories(base / "docs");
    fs::create_directories(base / "real");
    write_bytes(base / "real/doc.pdf", pattern(old_size, 1));
    fs::permissions(base / "real/doc.pdf", fs::perms(0644));
    std::map<std::string, std::string> link_texts;
    for (const auto& [link, target] : row.links) {
      std::string text = target;
      if (text.starts_with("(absolute)")) text = (base / text.substr(10)).string();
      fs::create_symlink(text, base / link);
      link_texts[link] = text;
    }
    Snapshot expected = snapshot(base.path());
    const Bytes content = pattern(new_size, 5);
    expected[row.replaced] = "file:" + std::string(content.begin(), content.end());

    const auto saved = atomic_replace((base / row.save_to).string(), content);
    ASSERT_TRUE(saved) << name_of(saved.error().reason);

    for (const auto& [link, text] : link_texts) {
      ASSERT_TRUE(fs::is_symlink(base / link)) << link << " is no longer a link";
      EXPECT_EQ(fs::read_symlink(base / link).string(), text);
    }
    const Snapshot after = snapshot(base.path());
    EXPECT_EQ(after.size(), expected.size());
    for (const auto& [name, value] : expected) {
      EXPECT_TRUE(after.contains(name) && after.at(name) == value) << name << " is not as expected";
    }
    EXPECT_EQ(fs::status(base / row.replaced).permissions() & fs::perms::mask,
              row.target_exists ? fs::perms(0644) : fs::perms(0600));
  }
}

// Whatever was there and whatever its size, the destination ends up holding
// exactly the new bytes.
TEST(AtomicReplace, TheDestinationHoldsExactlyTheNewBytes) {
  struct Row {
    const char* name;
    std::optional<std::size_t> old_size;
    std::size_t new_size;
    std::string file_name = "doc.pdf";
  };
  const Row rows[] = {
      {"over a longer file (no trailing bytes)", 1024 * 1024, 10},
      {"over a shorter file", 10, 300 * 1024},
      {"empty content over a file", 4096, 0},
      {"a new file", std::nullopt, 70 * 1024},
      {"a name as long as a name may be", 100, 1000, std::string(250, 'n')},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Folder base;
    const fs::path destination = base / row.file_name;
    if (row.old_size) write_bytes(destination, pattern(*row.old_size, 1));
    const Bytes content = pattern(row.new_size, 6);
    const auto saved = atomic_replace(destination.string(), content);
    ASSERT_TRUE(saved) << name_of(saved.error().reason) << ": " << saved.error().error.message();
    const Bytes now = read_bytes(destination);
    EXPECT_EQ(now.size(), content.size());
    EXPECT_TRUE(now == content);
    EXPECT_EQ(snapshot(base.path()).size(), 1u) << "something beside the file";
  }
}

// A destination given without a folder is saved in the current folder.
TEST(AtomicReplace, ANameWithoutAFolderIsSavedInTheCurrentFolder) {
  Folder base;
  write_bytes(base / "doc.pdf", pattern(old_size, 1));
  const fs::path previous = fs::current_path();
  fs::current_path(base.path());
  const Bytes content = pattern(1000, 7);
  const auto saved = atomic_replace("doc.pdf", content);
  fs::current_path(previous);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(read_bytes(base / "doc.pdf") == content);
  EXPECT_EQ(snapshot(base.path()).size(), 1u);
}

// A new file is 0600 whatever the umask; an existing file keeps its bits.
TEST(AtomicReplace, NewFilesArePrivateAndExistingFilesKeepTheirMode) {
  struct Row {
    const char* name;
    std::optional<unsigned> existing_mode;
    unsigned umask;
    unsigned expected;
  };
  const Row rows[] = {
      {"a new file, umask 022", std::nullopt, 022, 0600}, {"a new file, umask 0", std::nullopt, 0, 0600},
      {"a new file, umask 077", std::nullopt, 077, 0600}, {"an existing 0640 file", 0640, 022, 0640},
      {"an existing 0755 file", 0755, 077, 0755},         {"an existing 0604 file", 0604, 0, 0604},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Folder base;
    const fs::path destination = base / "doc.pdf";
    if (row.existing_mode) {
      write_bytes(destination, pattern(100, 1));
      fs::permissions(destination, fs::perms(*row.existing_mode));
    }
    const mode_t previous = ::umask(row.umask);
    const auto saved = atomic_replace(destination.string(), pattern(100, 2));
    ::umask(previous);
    ASSERT_TRUE(saved);
    struct stat info {};
    ASSERT_EQ(::stat(destination.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, row.expected);
  }
}

// Pieces of any size, written over a long time: the old file stays readable
// and whole until commit(), the new one is whole after it, and a save given
// up (or a moved-from one) removes its temporary file.
TEST(AtomicFile, StreamsPiecesAndShowsNothingBeforeCommit) {
  Folder base;
  const fs::path destination = base / "doc.pdf";
  const Bytes old_content = pattern(old_size, 1);
  write_bytes(destination, old_content);
  const Bytes content = pattern(3 * 1024 * 1024 + 17, 8);

  auto created = AtomicFile::create(destination.string());
  ASSERT_TRUE(created);
  AtomicFile file = std::move(*created);  // the moved-from one must not remove the temporary file
  std::mt19937 random(11);
  std::size_t at = 0;
  for (int piece = 0; at < content.size(); ++piece) {
    // Mostly small objects, now and then an image bigger than the gathering buffer.
    const std::size_t n =
        std::min(content.size() - at, piece % 7 == 6 ? std::size_t{200'000} + random() % 100'000 : random() % 3000);
    ASSERT_TRUE(file.write({content.data() + at, n}));
    at += n;
  }
  EXPECT_TRUE(read_bytes(destination) == old_content) << "the destination changed before commit()";
  const Snapshot during = snapshot(base.path());
  ASSERT_EQ(during.size(), 2u);
  const std::string temporary =
      std::next(during.begin())->first == "doc.pdf" ? during.begin()->first : std::next(during.begin())->first;
  EXPECT_TRUE(temporary.starts_with(".doc.pdf.") && temporary.ends_with(".tmp")) << temporary;

  ASSERT_TRUE(file.commit());
  EXPECT_TRUE(read_bytes(destination) == content);
  EXPECT_EQ(snapshot(base.path()).size(), 1u);
  const auto late = file.write(content);
  ASSERT_FALSE(late) << "a write after commit() was taken";
  EXPECT_EQ(late.error().error.value(), EBADF);

  {
    auto abandoned = AtomicFile::create(destination.string());
    ASSERT_TRUE(abandoned);
    ASSERT_TRUE(abandoned->write(old_content));
  }
  EXPECT_TRUE(read_bytes(destination) == content);
  EXPECT_EQ(snapshot(base.path()).size(), 1u) << "an abandoned save left its temporary file";
}

}  // namespace
}  // namespace posix_file_test
