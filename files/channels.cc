#include "files/channels.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "files/path_name.h"
#include "files/upper_case.h"
#include "platform/platform.h"
#include "stats/fault.h"
#include "stats/poll.h"

namespace korvanex {
namespace {

constexpr size_t kFileBuffer = 512;    // output: one result line fits many times
constexpr size_t kRecordBuffer = 128;  // read-write: only ever measured

bool refused(FileFault f) {
  return f == FileFault::kAccessDenied || f == FileFault::kLockConflict ||
         f == FileFault::kForeignLink;
}
uint8_t refusalError(FileFault f) { return f == FileFault::kLockConflict ? 70 : 75; }

// The device faults, which end the run the same way wherever they are met;
// 0 for any other reason.
uint8_t deviceError(FileFault f) {
  switch (f) {
    case FileFault::kNotReady: return 71;
    case FileFault::kBadMedium: return 72;
    case FileFault::kDeviceFault: return 57;
    default: return 0;
  }
}

std::string leafOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isOutput(const Channel& c) { return c.mode == ChannelMode::kOutput || c.holdsOutput; }

size_t byteOrderMarkLength(const std::vector<uint8_t>& b, size_t n) {
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 3;
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) return 2;
  return 0;
}

// The number of NUL bytes at the start of bytes[0, n), eight at a time.
size_t nulRunLength(const uint8_t* bytes, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if (word != 0) break;
  }
  while (i < n && bytes[i] == 0) ++i;
  return i;
}

}  // namespace

int Channel::width() { return width_ == 255 ? INT_MAX : width_; }

void Channel::putBytes(std::string_view bytes) {
  for (char b : bytes) owner->writeChannelByte(*this, static_cast<uint8_t>(b));
}

void Channel::newLine() {
  owner->writeChannelByte(*this, 13);
  owner->writeChannelByte(*this, 10);
}

Channels::Channels(Platform& platform) : platform_(platform) {}

// What is still open when a run object goes (a test that ends without the
// run's end) is let go without writing: the platform of a test forgets it.
Channels::~Channels() = default;

// The error of a read, write, cut or close that the platform refused.
uint8_t Channels::transferFault(FileFault f) {
  faultReason_ = platform_.describeFault(f);
  return transferErrorOf(f);
}

// A failed open: the error of the fault, with the system's words for it.
void Channels::failOpen(uint8_t error, FileFault f, const std::string& path, const char* file,
                        unsigned line) {
  failOnFile(error, leafOf(path), platform_.describeFault(f), file, line);
}

Channel& Channels::openOrFail(int number) {
  if (number < 1 || number >= kChannelCount || !table_[number]) failRun(52);
  return *table_[number];
}

// Takes the channel out of the table; its handle is still open.
std::unique_ptr<Channel> Channels::detach(Channel& c) { return std::move(table_[c.number]); }

// Writes the waiting bytes out. Returns 0 or the error to raise.
uint8_t Channels::writeOut(Channel& c) {
  if (c.position > 0) {
    size_t stored = 0;
    const FileFault f = platform_.writeFile(c.handle, c.buffer.data(), c.position, &stored);
    if (f != FileFault::kNone) return transferFault(f);
    if (stored < c.position) return transferFault(FileFault::kDiskFull);
    c.position = 0;
    c.written = true;
  }
  c.holdsOutput = false;
  return 0;
}

// Closes the released channel's file. An output file takes the place of the
// old one, unless error says the run failed on it: then the old one stays.
void Channels::closeReleased(std::unique_ptr<Channel> owned, uint8_t error) {
  FileFault f = FileFault::kNone;
  if (owned->mode == ChannelMode::kOutput) {
    if (error != 0) {
      platform_.discardReplacement(owned->handle);
    } else {
      f = platform_.commitReplacement(owned->handle);
    }
  } else if (!owned->held) {
    f = platform_.closeFile(owned->handle);
  }
  if (error != 0) failOnFile(error, leafOf(owned->path), faultReason_);
  if (f != FileFault::kNone) {
    const uint8_t closeError = transferFault(f);
    failOnFile(closeError, leafOf(owned->path), faultReason_);
  }
}

// A write-out outside closing: a short write releases the channel, a
// refused one leaves it open for the write-out at its close.
void Channels::writeOutOrFail(Channel& c) {
  const uint8_t error = writeOut(c);
  if (error == 61) closeReleased(detach(c), 61);
  if (error != 0) failOnFile(error, leafOf(c.path), faultReason_);
}

// Stores the byte in the buffer, writing the buffer out first when it is
// full; CR sets the print column to 0, a byte of 32 or more adds 1.
void Channels::writeChannelByte(Channel& c, uint8_t byte) {
  if (c.position == c.buffer.size()) writeOutOrFail(c);
  c.buffer[c.position++] = byte;
  c.holdsOutput = true;
  if (byte == 13) {
    c.column = 0;
  } else if (byte >= 32) {
    ++c.column;
  }
}

// Writes the channel out and closes it. When the run is ending by a fault
// or a break (abandoning), an output file that has received nothing keeps
// its old content, or stays missing.
void Channels::closeOne(int number, bool abandoning) {
  if (!table_[number]) return;
  std::unique_ptr<Channel> owned = detach(*table_[number]);
  uint8_t error = 0;
  if (isOutput(*owned)) {
    if (abandoning && owned->mode == ChannelMode::kOutput && !owned->written &&
        owned->position == 0) {
      platform_.discardReplacement(owned->handle);
      return;
    }
    error = writeOut(*owned);
  }
  closeReleased(std::move(owned), error);
}

// Keeps the handle of a file opened for reading open for the run, unless a
// handle of the same file is kept already. Returns whether it is kept.
bool Channels::rememberInputFile(FileHandle handle) {
  FileIdentity id;
  if (platform_.fileIdentity(handle, &id) != FileFault::kNone) return false;
  for (const InputFile& f : inputFiles_) {
    if (f.identity == id) return false;
  }
  inputFiles_.push_back({id, handle});
  return true;
}

bool Channels::isInputFile(const FileIdentity& id) const {
  if (id == FileIdentity{}) return false;
  for (const InputFile& f : inputFiles_) {
    if (f.identity == id) return true;
  }
  return false;
}

// Opens the file as its mode asks: for reading ("I"), for reading and
// created empty when missing ("R"), or as the replacement of the file
// ("O"). Every failure ends the run with the error of its reason. openPath
// is the name found on disk, createPath the one a new file gets; *replaced
// the identity of the file that an output replaces.
FileHandle Channels::openForMode(Opening how, const std::string& openPath,
                                 const std::string& createPath, std::string* openedPath,
                                 FileIdentity* replaced) {
  Platform& p = platform_;
  std::string& path = *openedPath = openPath;
  FileHandle handle = -1;
  if (how == Opening::kOutput) {
    FileFault f = p.openReplacement(path, &handle, replaced);
    // A new file gets the upper-case name.
    if (f == FileFault::kNone && *replaced == FileIdentity{} && createPath != path) {
      p.discardReplacement(handle);
      path = createPath;
      f = p.openReplacement(path, &handle, replaced);
    }
    if (f == FileFault::kNone) return handle;
    if (f == FileFault::kPathNotFound) failOpen(76, f, path);
    if (uint8_t e = deviceError(f)) failOpen(e, f, path);
    if (f == FileFault::kWriteProtected) failOpen(70, f, path);
    if (f == FileFault::kNoDirectoryEntry) failOpen(67, f, path);
    if (refused(f)) failOpen(refusalError(f), f, path);
    failOpen(67, f, path);
  }
  bool created = false;
  for (;;) {
    const FileFault f = p.openFile(path, &handle);
    if (f == FileFault::kNone) return handle;
    if (f == FileFault::kPathNotFound) failOpen(76, f, path);
    if (uint8_t e = deviceError(f)) failOpen(e, f, path);
    if (how == Opening::kReadWrite && f == FileFault::kFileNotFound && !created) {
      created = true;
      path = createPath;
      const FileFault c = p.createFile(path);
      if (c == FileFault::kNone) continue;
      if (c == FileFault::kPathNotFound) failOpen(76, c, path);
      if (uint8_t e = deviceError(c)) failOpen(e, c, path);
      if (c == FileFault::kWriteProtected) failOpen(70, c, path);
      if (c == FileFault::kNoDirectoryEntry) failOpen(67, c, path);
      failOpen(75, c, path);
    }
    if (refused(f)) failOpen(refusalError(f), f, path);
    if (f == FileFault::kWriteProtected) failOpen(70, f, path);
    failOpen(how == Opening::kReadWrite ? 75 : 53, f, path);
  }
}

// Reads the next block of an input channel; false at the physical end.
bool Channels::readBlock(Channel& c) {
  if (c.blocksRead >= kQuietBlocks && readPoll_ != nullptr) (*readPoll_)();
  size_t got = 0;
  const FileFault f = platform_.readFile(c.handle, c.buffer.data(), c.buffer.size(), &got);
  if (f != FileFault::kNone) {
    const uint8_t error = transferFault(f);
    failOnFile(error, leafOf(c.path), faultReason_);
  }
  if (got == 0) return false;
  if (c.blocksRead < kQuietBlocks) ++c.blocksRead;
  c.count = static_cast<uint32_t>(got);
  c.position = 0;
  if (c.atFileStart) {
    c.atFileStart = false;
    c.position = static_cast<uint32_t>(byteOrderMarkLength(c.buffer, got));
  }
  return true;
}

void Channels::open(std::string_view mode, int number, std::string_view name) {
  if (mode.empty()) failRun(54);
  Opening how;
  switch (upperCase(mode.front())) {
    case 'I': how = Opening::kInput; break;
    case 'O': how = Opening::kOutput; break;
    case 'R': how = Opening::kReadWrite; break;
    default: failRun(54);
  }
  if (name.empty()) failRun(52);
  Platform& p = platform_;
  // Without a working directory there is no place for the file: it must
  // not end up in the root directory instead.
  const std::string currentDirectory = p.currentDirectory();
  const ResolvedName resolved =
      resolvePathName(name, currentDirectory.empty() ? "/" : currentDirectory);
  if (resolved.error == 64) failOnFile(64, name, "bad file name");
  if (number < 1 || number >= kChannelCount) failRun(52);
  if (table_[number]) failOnFile(55, name, "channel already in use");
  if (resolved.error == 68) failOnFile(68, name, "no such device");
  const size_t bufferSize = how == Opening::kReadWrite ? kRecordBuffer
                            : how == Opening::kInput   ? kInputBlock
                                                       : kFileBuffer;
  if (how == Opening::kOutput) {
    for (const auto& other : table_) {
      if (other && other->pathName == resolved.pathName) failOnFile(55, name, "file already open");
    }
  }

  // Names on this system are case-sensitive, the program's are not: a file
  // that matches when case is ignored is the one meant; a new one is made
  // with the upper-case name.
  const std::string& path = resolved.systemPath;
  const size_t slash = path.find_last_of('/');
  const std::string directory = slash == 0 ? "/" : path.substr(0, slash);
  const std::string leaf = path.substr(slash + 1);
  const std::string upperLeaf = upperCase(leaf);
  const std::string stem = path.substr(0, slash + 1);
  const std::string openPath = leaf.empty() ? path : stem + p.matchNameIgnoringCase(directory, leaf);
  const std::string createPath = stem + upperLeaf;

  if (currentDirectory.empty()) failOnFile(76, name, "working directory no longer exists");
  std::string opened;
  FileIdentity replaced;
  const FileHandle handle = openForMode(how, openPath, createPath, &opened, &replaced);
  bool held = false;
  if (how == Opening::kOutput) {
    if (isInputFile(replaced)) {
      p.discardReplacement(handle);
      failOnFile(75, leafOf(opened), "The same file as an input file, not written");
    }
  } else {
    held = rememberInputFile(handle);
  }

  std::unique_ptr<Channel> c(new (std::nothrow) Channel);
  if (c) {
    try {
      c->buffer.resize(bufferSize);
    } catch (const std::bad_alloc&) {
      c.reset();
    }
  }
  if (!c) {
    if (how == Opening::kOutput) {
      p.discardReplacement(handle);
    } else if (!held) {
      p.closeFile(handle);
    }
    failRun(7);
  }
  c->owner = this;
  c->number = static_cast<uint8_t>(number);
  c->mode = how == Opening::kInput       ? ChannelMode::kInput
            : how == Opening::kReadWrite ? ChannelMode::kReadWrite
                                         : ChannelMode::kOutput;
  c->handle = handle;
  c->held = held;
  c->pathName = resolved.pathName;
  c->path = opened;
  table_[number] = std::move(c);
}

void Channels::close(std::initializer_list<int> numbers) {
  if (numbers.size() == 0) {
    for (int n = 1; n < kChannelCount; ++n) closeOne(n, false);
    return;
  }
  for (int n : numbers) {
    if (n >= 1 && n < kChannelCount) closeOne(n, false);
  }
}

void Channels::abandon() {
  for (int n = 1; n < kChannelCount; ++n) closeOne(n, true);
}

int32_t Channels::fileLength(int number) {
  Channel& c = openOrFail(number);
  if (isOutput(c)) writeOutOrFail(c);
  int64_t size = 0;
  const FileFault f = platform_.fileSize(c.handle, &size);
  if (f != FileFault::kNone) {
    const uint8_t error = transferFault(f);
    failOnFile(error, leafOf(c.path), faultReason_);
  }
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

int16_t Channels::atEndOfFile(int number) {
  // Channel 0, the standard input, cannot be read through the platform.
  Channel& c = openOrFail(number);
  if (c.mode == ChannelMode::kOutput) failRun(54);
  if (c.atEnd) return -1;
  if (c.mode == ChannelMode::kReadWrite) return 0;
  uint8_t byte;
  return peekChannelByte(c, &byte) ? 0 : -1;
}

Channel& Channels::output(int number) {
  Channel& c = openOrFail(number);
  if (c.mode == ChannelMode::kInput) failRun(54);
  return c;
}

Channel& Channels::input(int number) {
  Channel& c = openOrFail(number);
  if (c.mode == ChannelMode::kOutput) failRun(62);
  return c;
}

bool peekChannelByte(Channel& c, uint8_t* byte) {
  if (c.atEnd) return false;
  for (;;) {
    // A run longer than any line is looked at no further: the line it
    // stands in is too long, whatever follows it.
    if (c.passedNuls > kLongestLine) {
      *byte = 0;
      return true;
    }
    while (c.position == c.count) {
      if (!c.owner->readBlock(c)) {
        c.atEnd = true;
        return false;
      }
    }
    const uint8_t b = c.buffer[c.position];
    if (b == kEndOfData) {
      c.atEnd = true;
      return false;
    }
    if (b != 0) {
      *byte = b;
      return true;
    }
    const size_t room = kLongestLine + 1 - c.passedNuls;
    const size_t run =
        nulRunLength(c.buffer.data() + c.position, std::min<size_t>(c.count - c.position, room));
    c.position += static_cast<uint32_t>(run);
    c.passedNuls += static_cast<uint32_t>(run);
  }
}

void takeChannelByte(Channel& c) { ++c.position; }

uint32_t takePassedNuls(Channel& c) { return std::exchange(c.passedNuls, 0); }

std::string_view takeOrdinaryBytes(Channel& c) {
  if (c.atEnd) return {};
  const uint8_t* b = c.buffer.data();
  size_t end = c.position;
  while (end < c.count) {
    const uint8_t x = b[end];
    if (x == 0 || x == 10 || x == 13 || x == kEndOfData) break;
    ++end;
  }
  const std::string_view run(reinterpret_cast<const char*>(b) + c.position, end - c.position);
  c.position = static_cast<uint32_t>(end);
  return run;
}

uint8_t transferErrorOf(FileFault f) {
  if (uint8_t e = deviceError(f)) return e;
  switch (f) {
    case FileFault::kDiskFull: return 61;
    case FileFault::kLockConflict:
    case FileFault::kWriteProtected: return 70;
    default: return 75;
  }
}

void Channels::failOnFile(uint8_t error, std::string_view name, std::string_view reason,
                          const char* file, unsigned line) {
  std::string message = "korvanex: ";
  message.append(name).append(": ").append(reason).append("\n");
  platform_.writeStderr(message);
  failRun(error, file, line);
}

void Channels::failOnChannel(const Channel& c, uint8_t error, std::string_view reason,
                             const char* file, unsigned line) {
  failOnFile(error, leafOf(c.path), reason, file, line);
}

bool Channels::lockResultDirectory() {
  const std::string directory = platform_.currentDirectory();
  if (directory.empty()) return true;  // the opening finds the fault
  if (platform_.lockDirectory(directory) != FileFault::kLockConflict) return true;
  platform_.pauseBriefly();
  return false;
}

void Channels::unlockResultDirectory() { platform_.unlockDirectory(); }

void Channels::releaseInputFiles() {
  for (const InputFile& f : inputFiles_) platform_.closeFile(f.handle);
  inputFiles_.clear();
}

}  // namespace korvanex
