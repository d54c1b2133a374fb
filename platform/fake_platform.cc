/*
 * Simulates the console and the file system in memory, so that a test can script the input and
 * failures and then inspect the result. Screen calls change rows of cells, with lines and columns
 * counted from 1. File calls look up a handle in the table of open files; a replacement collects
 * its bytes there, and the file map sees them only at the commit. Most file operations, and writes
 * to standard output, run through one wrapper that records the outcome in the trace. Fault
 * switches are looked up by call and path, mostly ahead of the simulated conditions.
 */
#include "platform/fake_platform.h"

#include <algorithm>
#include <cctype>

namespace korvanex {

// Catches only FakeExit; another exception passes through to the caller. An exit with status -1
// would look the same as a normal return.
int runEndsWith(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FakeExit& e) {
    return e.status;
  }
  return -1;
}

FakePlatform::FakePlatform(int width, int lines)
    : width_(width), lines_(lines), cells_(static_cast<size_t>(lines), std::string(width, ' ')) {}

std::string FakePlatform::screenLine(int line) const {
  return cells_.at(static_cast<size_t>(line - 1));
}

// A row of blanks adds only its newline, so the text has as many newlines as the screen has lines.
std::string FakePlatform::screenText() const {
  std::string all;
  for (const std::string& row : cells_) {
    const size_t end = row.find_last_not_of(' ');
    all += end == std::string::npos ? "" : row.substr(0, end + 1);
    all += '\n';
  }
  return all;
}

void FakePlatform::cursorPosition(int* line, int* column) {
  *line = startLine;
  *column = startColumn;
}

// Bytes are stored unconverted, one per cell. There is no wrapping: a line outside the screen or a
// byte past the last column throws std::out_of_range, and the bytes before it are already stored.
void FakePlatform::putText(int line, int column, const uint8_t* bytes, size_t n) {
  std::string& row = cells_.at(static_cast<size_t>(line - 1));
  for (size_t i = 0; i < n; ++i) row.at(static_cast<size_t>(column - 1) + i) = static_cast<char>(bytes[i]);
}

void FakePlatform::moveCursor(int line, int column) {
  cursorLine = line;
  cursorColumn = column;
}

// Moves the rows of top to bottom, both included, up by one and leaves the others alone. With top
// 2 and bottom 4, row 2 takes row 3, row 3 takes row 4, and row 4 becomes blank. Copying from the
// top down reads each row before it is overwritten.
void FakePlatform::scrollUp(int top, int bottom) {
  for (int l = top; l < bottom; ++l) cells_[static_cast<size_t>(l - 1)] = cells_[static_cast<size_t>(l)];
  cells_[static_cast<size_t>(bottom - 1)] = std::string(width_, ' ');
}

void FakePlatform::blankLines(int top, int bottom) {
  for (int l = top; l <= bottom; ++l) cells_[static_cast<size_t>(l - 1)] = std::string(width_, ' ');
}

// Runs the call, records it in the trace and returns its fault.
template <typename Call>
FileError FakePlatform::traced(const char* op, const std::string& path, Call call) {
  const FileFault f = call();
  note(op, path, f);
  return FileError(f);
}

FileFault FakePlatform::faultAt(FakeCall call, const std::string& path) const {
  auto it = faults.find({call, path});
  return it == faults.end() ? FileFault::kNone : it->second;
}

// Bytes that still fit are kept even when the write fails: with room for 10, a write of 14 stores
// 10, leaves no room and returns stdoutFault.
FileError FakePlatform::writeStdout(const uint8_t* bytes, size_t n) {
  const FileError e = traced("writeStdout", "<stdout>", [&] {
    const size_t taken = n < stdoutRoom ? n : stdoutRoom;
    stdoutBytes.append(reinterpret_cast<const char*>(bytes), taken);
    stdoutRoom -= taken;
    return taken < n ? stdoutFault : FileFault::kNone;
  });
  // A reader that closed the pipe is reported only through the returned error; the other faults
  // also put a message on standard error.
  if (e && e.fault != FileFault::kClosedByReader) {
    writeStderr(fileMessage("standard output", e.reason));
  }
  return e;
}

// The path must equal an entry of directories exactly. On failure the current directory stays as
// it was, and neither outcome is traced.
FileError FakePlatform::changeDirectory(const std::string& path) {
  if (std::find(directories.begin(), directories.end(), path) == directories.end()) {
    return FileError(FileFault::kPathNotFound);
  }
  directory = path;
  return {};
}

KeyRequests FakePlatform::takeKeyRequests() {
  // Counted before the lookup, so the first call finds the keys stored under 1.
  ++keyTakes;
  auto it = keysAtTake.find(keyTakes);
  const KeyRequests keys = it == keysAtTake.end() ? KeyRequests{} : it->second;
  if (keys.printerToggle) printerOn = !printerOn;
  return keys;
}

void FakePlatform::echoToPrinter(const uint8_t* bytes, size_t n) {
  if (printerOn) printerBytes.append(reinterpret_cast<const char*>(bytes), n);
}

// The throw unwinds the stack, so destructors of the callers run before the test gets control
// back. The status is stored first and can be read whoever catches the exception.
void FakePlatform::exitProcess(int status) {
  exitStatus = status;
  throw FakeExit{status};
}

// Tests the directory that holds path, not path itself: "/data/A" asks for "/data", and "/A" asks
// for "/".
bool FakePlatform::directoryExists(const std::string& path) const {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  return std::find(directories.begin(), directories.end(), dir) != directories.end();
}

// An exact name wins over the others. Otherwise the name is replaced only when a single file
// differs from it in case alone: with "Abc" and "ABC" present, "abc" comes back unchanged because
// the choice would be ambiguous.
std::string FakePlatform::matchNameIgnoringCase(const std::string& dir,
                                                const std::string& name) {
  const std::string prefix = dir + "/";
  if (files.count(prefix + name)) return name;
  std::string found;
  int matches = 0;
  for (const auto& [path, content] : files) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string entry = path.substr(prefix.size());
    // Entries in deeper directories are skipped. The equal length is also what lets std::equal run
    // over name without a bound of its own.
    if (entry.find('/') != std::string::npos || entry.size() != name.size()) continue;
    if (std::equal(entry.begin(), entry.end(), name.begin(), [](char a, char b) {
          // The casts are needed because std::tolower is undefined for negative values, which a
          // plain char above 0x7F can have.
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      found = entry;
      ++matches;
    }
  }
  return matches == 1 ? found : name;
}

// The identity depends on the path alone, so it stays the same when the content is replaced. An
// alias gets the identity of the file it names; only one step is followed, not a chain of aliases.
FileIdentity FakePlatform::identityOf(const std::string& path) const {
  auto alias = sameFileAs.find(path);
  const std::string& file = alias == sameFileAs.end() ? path : alias->second;
  return FileIdentity{1, std::hash<std::string>{}(file)};
}

// What refuses an open of the file at path, or kNone.
FileFault FakePlatform::openCheck(const std::string& path, bool writing) const {
  if (const FileFault f = faultAt(FakeCall::kOpen, path); f != FileFault::kNone) return f;
  if (!directoryExists(path)) return FileFault::kPathNotFound;
  // A directory opens for nothing.
  if (std::find(directories.begin(), directories.end(), path) != directories.end()) {
    return FileFault::kAccessDenied;
  }
  if (std::find(foreignLinks.begin(), foreignLinks.end(), path) != foreignLinks.end()) {
    return FileFault::kForeignLink;
  }
  // Absence is reported before write protection, because openReplacement takes kFileNotFound as
  // the sign to create the file and then checks the protection itself.
  if (!files.count(path)) return FileFault::kFileNotFound;
  if (writing && writeProtected) return FileFault::kWriteProtected;
  auto ro = readOnly.find(path);
  if (writing && ro != readOnly.end() && ro->second) return FileFault::kAccessDenied;
  return FileFault::kNone;
}

FileError FakePlatform::openFile(const std::string& path, FileHandle* handle) {
  return traced("openFile", path, [&] {
    if (const FileFault f = openCheck(path, false); f != FileFault::kNone) return f;
    *handle = nextHandle_++;
    open_[*handle] = OpenFile{path, false, 0, {}};
    return FileFault::kNone;
  });
}

FileError FakePlatform::createFile(const std::string& path) {
  return traced("createFile", path, [&] {
    if (const FileFault f = faultAt(FakeCall::kCreate, path); f != FileFault::kNone) return f;
    if (!directoryExists(path)) return FileFault::kPathNotFound;
    if (std::find(foreignLinks.begin(), foreignLinks.end(), path) != foreignLinks.end()) {
      return FileFault::kForeignLink;
    }
    // An existing file counts as success and keeps its content, even on a write-protected medium.
    if (files.count(path)) return FileFault::kNone;
    if (writeProtected) return FileFault::kWriteProtected;
    files.emplace(path, "");
    return FileFault::kNone;
  });
}

// Nothing changes in files here: the old content stays readable until commitReplacement. For a new
// file, replaced keeps its empty value.
FileError FakePlatform::openReplacement(const std::string& path, FileHandle* handle,
                                        FileIdentity* replaced) {
  return traced("openReplacement", path, [&] {
    *replaced = {};
    const FileFault f = openCheck(path, true);
    if (f == FileFault::kFileNotFound) {
      if (const FileFault c = faultAt(FakeCall::kCreate, path); c != FileFault::kNone) return c;
      if (writeProtected) return FileFault::kWriteProtected;
    } else if (f != FileFault::kNone) {
      return f;
    } else {
      *replaced = identityOf(path);
    }
    *handle = nextHandle_++;
    open_[*handle] = OpenFile{path, true, 0, {}};
    return FileFault::kNone;
  });
}

FileError FakePlatform::commitReplacement(FileHandle handle) {
  std::string leftOver;
  // The path is fetched before the call runs, since the handle is gone by the time the trace line
  // is written.
  FileError e = traced("commitReplacement", pathOf(handle), [&] {
    auto it = open_.find(handle);
    if (it == open_.end() || !it->second.replacing) return FileFault::kOther;
    // Taken out of the table before the outcome is known, so the handle is spent even when the
    // commit fails, and a later discardReplacement does nothing.
    const OpenFile f = std::move(it->second);
    open_.erase(it);
    // A failed close leaves the old file untouched and gives back the space the new bytes had
    // taken.
    if (const FileFault c = faultAt(FakeCall::kClose, f.path); c != FileFault::kNone) {
      if (diskFreeBytes != SIZE_MAX) diskFreeBytes += f.bytes.size();
      return c;
    }
    auto old = files.find(f.path);
    const FileFault removal = faultAt(FakeCall::kRemove, f.path);
    if (removal != FileFault::kNone && old != files.end()) {
      const size_t slash = f.path.find_last_of('/');
      // For "/data/A.TXT" the old content goes to "/data/.A.TXT.fake00". The new content is in
      // place although a fault is returned, and the old file's space is not given back.
      leftOver = "." + f.path.substr(slash + 1) + ".fake00";
      files[f.path.substr(0, slash + 1) + leftOver] = old->second;
      files[f.path] = f.bytes;
      return removal;
    }
    // The old file frees its space only now, so both versions must fit at once. With 50 bytes
    // free, replacing 100 bytes by 40 leaves 10 after the write and 110 after the commit.
    if (diskFreeBytes != SIZE_MAX && old != files.end()) diskFreeBytes += old->second.size();
    files[f.path] = f.bytes;
    if (onClose) onClose(f.path);
    return FileFault::kNone;
  });
  if (!leftOver.empty()) e.reason = "old content left in " + leftOver + ": " + e.reason;
  return e;
}

// An unknown handle, or one from openFile, is ignored without a trace line. Otherwise the space of
// the collected bytes is given back and the file at the path stays as it was.
void FakePlatform::discardReplacement(FileHandle handle) {
  auto it = open_.find(handle);
  if (it == open_.end() || !it->second.replacing) return;
  const std::string path = it->second.path;
  if (diskFreeBytes != SIZE_MAX) diskFreeBytes += it->second.bytes.size();
  open_.erase(it);
  discarded.push_back(path);
  note("discardReplacement", path, FileFault::kNone);
}

// Standard input reads as a file of that name.
FileHandle FakePlatform::standardInput() {
  for (const auto& [handle, f] : open_) {
    if (f.path == "<stdin>") return handle;
  }
  const FileHandle handle = nextHandle_++;
  open_[handle] = OpenFile{"<stdin>", false, 0, {}};
  return handle;
}

bool FakePlatform::isStream(FileHandle handle) {
  const std::string path = pathOf(handle);
  return path == "<stdin>" || std::find(streams.begin(), streams.end(), path) != streams.end();
}

// With silentWaits at 2, two calls return false and the third returns true.
bool FakePlatform::awaitInput(FileHandle) {
  ++inputWaits;
  if (silentWaits == 0) return true;
  --silentWaits;
  return false;
}

FileError FakePlatform::closeFile(FileHandle handle) {
  return traced("closeFile", pathOf(handle), [&] {
    auto it = open_.find(handle);
    // A replacement handle is refused here; it ends through commitReplacement or
    // discardReplacement.
    if (it == open_.end() || it->second.replacing) return FileFault::kOther;
    const std::string path = it->second.path;
    open_.erase(it);
    // The hook runs after the handle is released and also when the close is about to report a
    // fault. The path was copied because the erase destroys the entry.
    if (onClose) onClose(path);
    return faultAt(FakeCall::kClose, path);
  });
}

FileError FakePlatform::readFile(FileHandle handle, uint8_t* buffer, size_t n, size_t* got) {
  return traced("readFile", pathOf(handle), [&] {
    // Throws std::out_of_range for a handle that is not open.
    OpenFile& f = open_.at(handle);
    if (const FileFault r = faultAt(FakeCall::kRead, f.path); r != FileFault::kNone) return r;
    if (f.replacing) return FileFault::kAccessDenied;
    // The content is looked up at each read, so a change made to the file after the open is seen
    // by the next read.
    const std::string& content = f.path == "<stdin>" ? stdinBytes : files[f.path];
    // The comparison keeps the subtraction from wrapping if the file has shrunk below the
    // position. With 10 bytes, position 8 and n 4, this read gives 2 bytes and the next gives 0,
    // the end of the file.
    const size_t take =
        f.position >= content.size() ? 0 : std::min(n, content.size() - f.position);
    std::copy_n(content.data() + f.position, take, buffer);
    f.position += take;
    bytesRead += take;
    *got = take;
    return FileFault::kNone;
  });
}

FileError FakePlatform::writeFile(FileHandle handle, const uint8_t* bytes, size_t n,
                                  size_t* stored) {
  FileError e = traced("writeFile", pathOf(handle), [&] {
    OpenFile& f = open_.at(handle);
    // Recorded before the fault checks, so failed writes are listed too.
    writes.emplace_back(f.path, n);
    if (const FileFault w = faultAt(FakeCall::kWrite, f.path); w != FileFault::kNone) return w;
    if (!f.replacing) return FileFault::kAccessDenied;
    const size_t room = diskFull ? 0 : diskFreeBytes;
    const size_t put = std::min(n, room);
    // SIZE_MAX stands for unlimited space and must not be counted down.
    if (diskFreeBytes != SIZE_MAX) diskFreeBytes -= put;
    f.bytes.append(reinterpret_cast<const char*>(bytes), put);
    *stored = put;
    return FileFault::kNone;
  });
  // A full disk stores less than asked, and says why.
  if (!e && *stored < n) e.reason = faultDescription(FileFault::kDiskFull);
  return e;
}

FileError FakePlatform::fileIdentity(FileHandle handle, FileIdentity* identity) {
  *identity = identityOf(open_.at(handle).path);
  return {};
}

FileError FakePlatform::fileSize(FileHandle handle, int64_t* size) {
  return traced("fileSize", pathOf(handle), [&] {
    const OpenFile& f = open_.at(handle);
    *size = static_cast<int64_t>(f.replacing ? f.bytes.size() : files[f.path].size());
    return FileFault::kNone;
  });
}

// With lockConflicts at 2, two calls fail and the third takes the lock.
FileError FakePlatform::lockDirectory(const std::string& path) {
  return traced("lockDirectory", path, [&] {
    if (lockConflicts > 0) {
      --lockConflicts;
      return FileFault::kLockConflict;
    }
    directoryLocked = true;
    return FileFault::kNone;
  });
}

void FakePlatform::unlockDirectory() {
  directoryLocked = false;
  note("unlockDirectory", directory, FileFault::kNone);
}

std::string FakePlatform::pathOf(FileHandle handle) const {
  auto it = open_.find(handle);
  return it == open_.end() ? std::string("?") : it->second.path;
}

// The size is that of the entry in files, so while a replacement is being written the trace still
// shows the old file's size, or none for a new file.
void FakePlatform::note(const char* op, const std::string& path, FileFault f) {
  if (!tracing) return;
  auto it = files.find(path);
  std::string line = std::string(op) + " " + path + " polls=" + std::to_string(keyTakes) +
                     " stdout=" + std::to_string(stdoutBytes.size());
  if (it != files.end()) line += " size=" + std::to_string(it->second.size());
  if (f != FileFault::kNone) line += " fault=" + std::to_string(static_cast<int>(f));
  trace.push_back(line);
}

}  // namespace korvanex
