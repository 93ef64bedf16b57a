// Why a save failed, in the terms a person can act on.
#pragma once

#include <string_view>
#include <system_error>

namespace posix_file {

// What the user can do about it: free space, pick another folder, ...
enum class SaveReason {
  DiskFull,        // ENOSPC, EDQUOT
  NoPermission,    // EACCES, EPERM, EROFS; also an existing file we may not write
  FolderMissing,   // ENOENT, ENOTDIR: the folder (or one above it) is gone or is a file
  IsFolder,        // EISDIR: the name is a folder
  NotRegularFile,  // the name is a FIFO, a device or a socket; never opened
  Other,           // anything else (EIO, ENAMETOOLONG, ELOOP ...)
};

// Where in the save it failed.
enum class SaveStep {
  Resolve,     // looking at the destination and opening its folder
  Create,      // creating the temporary file
  Write,       // writing the content
  Sync,        // fsync of the content
  Close,       // closing the temporary file
  Rename,      // putting the new file in place of the old
  SyncFolder,  // fsync of the folder; the new content is in place already
};

struct SaveError {
  SaveReason reason = SaveReason::Other;
  // The errno of the failing call (generic category). Checks made here
  // without a failing call carry EISDIR (IsFolder), EINVAL (NotRegularFile)
  // or EACCES (an existing file without write permission).
  std::error_code error;
  SaveStep step = SaveStep::Resolve;
};

// The reason for an errno value; see SaveReason for the table.
SaveReason reason_for_errno(int error_number);

// A SaveError for `error_number` failing at `step`.
SaveError save_error(int error_number, SaveStep step);

// Short English names, for logs and test output.
std::string_view name_of(SaveReason reason);
std::string_view name_of(SaveStep step);

}  // namespace posix_file
