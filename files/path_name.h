// File names as the program sees them: a drive, a directory and 8.3 parts,
// upper case. On this system the current directory stands for the current
// drive and directory; the path the system opens keeps the name's case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvanex {

struct ResolvedName {
  uint8_t error = 0;       // 0, 64 (name refused) or 68 (a device name)
  std::string pathName;    // identity: "C:\DATA\KORVANEX.WRT", upper case
  std::string systemPath;  // what is opened: "/data/KORVANEX.WRT"
};

// Resolves name against currentDirectory (an absolute system path). A drive
// prefix ("X:") stays in pathName and stands for the current directory's
// file system. A slash separates parts like a backslash; "." is dropped,
// ".." removes the part before it. Parts are cut to 8.3:
//   "korvanexdaten.txt" -> "KORVANEX.DAT"   "a.json" -> "A.JSO"
// Error 64: a forbidden character (below 32, " + , : ; < = > [ ] | * ?),
// a part with two points, an empty part or one that begins with a point,
// ".." above the root, or more than 129 characters counted as "C:\" and the
// resolved name (the current directory does not count). Error 68: a device
// name such as "LPT1:".
ResolvedName resolvePathName(std::string_view name, std::string_view currentDirectory);

}  // namespace korvanex
