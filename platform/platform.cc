/*
 * Supplies the words for failures: one function maps a fault to fixed English text, which
 * FileError takes as its reason, and the other joins such a reason to a name as one finished line.
 */
#include "platform/platform.h"

namespace korvanex {

// The results are string literals, so they stay valid for the whole run and nobody frees them.
const char* faultDescription(FileFault f) {
  switch (f) {
    case FileFault::kNone: return "Success";
    case FileFault::kPathNotFound: return "No such directory";
    case FileFault::kFileNotFound: return "No such file or directory";
    case FileFault::kAccessDenied: return "Permission denied";
    case FileFault::kLockConflict: return "Resource busy";
    case FileFault::kWriteProtected: return "Read-only file system";
    case FileFault::kNoDirectoryEntry: return "No space left for a directory entry";
    case FileFault::kDiskFull: return "No space left on device";
    case FileFault::kTooManyOpen: return "Too many open files";
    case FileFault::kNotReady: return "No such device";
    case FileFault::kBadMedium: return "Wrong medium type";
    case FileFault::kDeviceFault: return "Input/output error";
    case FileFault::kClosedByReader: return "Broken pipe";
    case FileFault::kForeignLink: return "Symbolic link owned by another user, not followed";
    // Leaves the switch to share the last return with values outside the enumeration, so the
    // result is never null and FileError can build a string from it.
    case FileFault::kOther: break;
  }
  return "Unknown error";
}

// An empty reason is not caught: name "A" would give "korvanex: A: " and the line end.
std::string fileMessage(std::string_view name, std::string_view reason) {
  std::string message = "korvanex: ";
  message.append(name).append(": ").append(reason).append("\n");
  return message;
}

}  // namespace korvanex
