// The errno table.
#include "posix_file/save_error.h"

#include <cerrno>

namespace posix_file {

SaveReason reason_for_errno(int error_number) {
  // Several errno values share a reason: ENOSPC and EDQUOT both give DiskFull, and any value not
  // listed here, such as EIO, gives Other.
  switch (error_number) {
    case ENOSPC:
    case EDQUOT: return SaveReason::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS: return SaveReason::NoPermission;
    case ENOENT:
    case ENOTDIR: return SaveReason::FolderMissing;
    case EISDIR: return SaveReason::IsFolder;
    default: return SaveReason::Other;
  }
}

SaveError save_error(int error_number, SaveStep step) {
  // Keeps the raw errno beside the mapped reason, so save_error(ENOSPC, SaveStep::Write) gives
  // {DiskFull, ENOSPC in the generic category, Write}.
  return SaveError{reason_for_errno(error_number), std::error_code(error_number, std::generic_category()), step};
}

std::string_view name_of(SaveReason reason) {
  switch (reason) {
    case SaveReason::DiskFull: return "disk full";
    case SaveReason::NoPermission: return "no permission";
    case SaveReason::FolderMissing: return "folder missing";
    case SaveReason::IsFolder: return "is a folder";
    case SaveReason::NotRegularFile: return "not a regular file";
    case SaveReason::Other: return "other";
  }
  // Reached only for a value outside the named enumerators, such as an integer cast to SaveReason;
  // each named one returns in the switch.
  return "unknown";
}

std::string_view name_of(SaveStep step) {
  switch (step) {
    case SaveStep::Resolve: return "resolve";
    case SaveStep::Create: return "create";
    case SaveStep::Write: return "write";
    case SaveStep::Sync: return "sync";
    case SaveStep::Close: return "close";
    case SaveStep::Rename: return "rename";
    case SaveStep::SyncFolder: return "sync folder";
  }
  // As above, only for a value that is not a named SaveStep.
  return "unknown";
}

}  // namespace posix_file
