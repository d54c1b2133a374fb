#include "files/channels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "files/path_name.h"
#include "files/upper_case.h"
#include "stats/fault.h"
#include "platform/platform.h"
#include "textout/print_sink.h"

namespace korvanex {

// One open file. A read-write channel that has been printed to keeps its
// waiting bytes in the same buffer as an output channel; the program only
// ever measures such a channel.
struct Channel {
  uint8_t number = 0;
  ChannelMode mode = ChannelMode::kInput;
  FileHandle handle = -1;
  std::vector<uint8_t> buffer;
  uint32_t count = 0;     // input: valid bytes in buffer
  uint32_t position = 0;  // input: next byte; output: bytes waiting
  bool atEnd = false;
  // An output channel writes into the replacement of its file, which takes
  // the file's place at the close; until then the file keeps its old
  // content, and it keeps it when the run fails first.
  bool written = false;      // output: the replacement has received bytes
  bool holdsOutput = false;  // bytes were written since the last write-out
  bool held = false;         // input: the handle stays open for the run
  bool atFileStart = true;   // no block read yet: a byte-order mark may lead
  uint32_t blocksRead = 0;   // input: blocks read since the open, up to kQuietBlocks
  uint32_t passedNuls = 0;   // input: NUL bytes passed over, not yet counted
  uint8_t column = 0;
  uint8_t width = 255;
  std::string pathName;
  std::string path;  // as opened, the name found on disk
};

namespace {

constexpr int kChannelCount = 256;  // 1..255; slot 0 is never a file
constexpr size_t kFileBuffer = 512;      // output: one result line fits many times
constexpr size_t kRecordBuffer = 128;    // read-write: only ever measured

std::array<std::unique_ptr<Channel>, kChannelCount> channelTable;
ReadPoll readPoll = nullptr;
// The files this run has opened for reading: none of them is ever written.
// One handle of each stays open until the run ends, so that no file made
// meanwhile can take over its identity.
struct InputFile {
  FileIdentity identity;
  FileHandle handle;
};
std::vector<InputFile> inputFiles;

// How a mode letter opens its file.
enum class Opening { kInput, kOutput, kReadWrite };

void writeChannelByte(Channel& c, uint8_t byte);

// The destination of one print statement, while a channel is selected.
class ChannelSink : public PrintSink {
 public:
  int outputColumn() override { return channel->column; }
  int width() override { return channel->width; }
  void putByte(uint8_t byte) override { writeChannelByte(*channel, byte); }
  Channel* channel = nullptr;
};
ChannelSink channelSink;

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

// The system's words for the last fault, kept from the failing call until
// the run ends with it, as further calls (closing the file) come between.
std::string faultReason;

// The error of a read, write, cut or close that the platform refused.
uint8_t transferFault(FileFault f) {
  faultReason = platform().describeFault(f);
  return transferErrorOf(f);
}

std::string leafOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A failed open: the error of the fault, with the system's words for it.
[[noreturn]] void failOpen(uint8_t error, FileFault f, const std::string& path,
                           const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
  failOnFile(error, leafOf(path), platform().describeFault(f), file, line);
}

Channel& openChannelOrFail(int number) {
  if (number < 1 || number >= kChannelCount || !channelTable[number]) failRun(52);
  return *channelTable[number];
}

bool isOutput(const Channel& c) { return c.mode == ChannelMode::kOutput || c.holdsOutput; }

// Takes the channel out of the table; its handle is still open.
std::unique_ptr<Channel> detach(Channel& c) {
  if (channelSink.channel == &c) {
    channelSink.channel = nullptr;
    setPrintSink(nullptr);
  }
  return std::move(channelTable[c.number]);
}

// Writes the waiting bytes out. Returns 0 or the error to raise.
uint8_t writeOut(Channel& c) {
  if (c.position > 0) {
    size_t stored = 0;
    const FileFault f = platform().writeFile(c.handle, c.buffer.data(), c.position, &stored);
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
void closeReleased(std::unique_ptr<Channel> owned, uint8_t error) {
  Platform& p = platform();
  FileFault f = FileFault::kNone;
  if (owned->mode == ChannelMode::kOutput) {
    if (error != 0) {
      p.discardReplacement(owned->handle);
    } else {
      f = p.commitReplacement(owned->handle);
    }
  } else if (!owned->held) {
    f = p.closeFile(owned->handle);
  }
  if (error != 0) failOnFile(error, leafOf(owned->path), faultReason);
  if (f != FileFault::kNone) {
    const uint8_t closeError = transferFault(f);
    failOnFile(closeError, leafOf(owned->path), faultReason);
  }
}

// A write-out outside closing: a short write releases the channel, a
// refused one leaves it open for the write-out at its close.
void writeOutOrFail(Channel& c) {
  const uint8_t error = writeOut(c);
  if (error == 61) closeReleased(detach(c), 61);
  if (error != 0) failOnFile(error, leafOf(c.path), faultReason);
}

// Stores the byte in the buffer, writing the buffer out first when it is
// full; CR sets the print column to 0, a byte of 32 or more adds 1.
void writeChannelByte(Channel& c, uint8_t byte) {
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
void closeOne(int number, bool abandoning) {
  if (!channelTable[number]) return;
  std::unique_ptr<Channel> owned = detach(*channelTable[number]);
  uint8_t error = 0;
  if (isOutput(*owned)) {
    if (abandoning && owned->mode == ChannelMode::kOutput && !owned->written &&
        owned->position == 0) {
      platform().discardReplacement(owned->handle);
      return;
    }
    error = writeOut(*owned);
  }
  closeReleased(std::move(owned), error);
}

// Keeps the handle of a file opened for reading open for the run, unless a
// handle of the same file is kept already. Returns whether it is kept.
bool rememberInputFile(FileHandle handle) {
  FileIdentity id;
  if (platform().fileIdentity(handle, &id) != FileFault::kNone) return false;
  for (const InputFile& f : inputFiles) {
    if (f.identity == id) return false;
  }
  inputFiles.push_back({id, handle});
  return true;
}

bool isInputFile(const FileIdentity& id) {
  if (id == FileIdentity{}) return false;
  for (const InputFile& f : inputFiles) {
    if (f.identity == id) return true;
  }
  return false;
}

// Opens the file as its mode asks: for reading ("I"), for reading and
// created empty when missing ("R"), or as the replacement of the file
// ("O"). Every failure ends the run with the error of its reason. openPath
// is the name found on disk, createPath the one a new file gets; *replaced
// the identity of the file that an output replaces.
FileHandle openForMode(Opening how, const std::string& openPath, const std::string& createPath,
                       std::string* openedPath, FileIdentity* replaced) {
  Platform& p = platform();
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

size_t byteOrderMarkLength(const std::vector<uint8_t>& b, size_t n) {
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 3;
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) return 2;
  return 0;
}

// Reads the next block of an input channel; false at the physical end.
bool readBlock(Channel& c) {
  if (c.blocksRead >= kQuietBlocks && readPoll != nullptr) readPoll();
  size_t got = 0;
  const FileFault f = platform().readFile(c.handle, c.buffer.data(), c.buffer.size(), &got);
  if (f != FileFault::kNone) {
    const uint8_t error = transferFault(f);
    failOnFile(error, leafOf(c.path), faultReason);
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

void openChannel(std::string_view mode, int number, std::string_view name) {
  if (mode.empty()) failRun(54);
  Opening how;
  switch (upperCase(mode.front())) {
    case 'I': how = Opening::kInput; break;
    case 'O': how = Opening::kOutput; break;
    case 'R': how = Opening::kReadWrite; break;
    default: failRun(54);
  }
  if (name.empty()) failRun(52);
  Platform& p = platform();
  // Without a working directory there is no place for the file: it must
  // not end up in the root directory instead.
  const std::string currentDirectory = p.currentDirectory();
  const ResolvedName resolved =
      resolvePathName(name, currentDirectory.empty() ? "/" : currentDirectory);
  if (resolved.error == 64) failOnFile(64, name, "bad file name");
  if (number < 1 || number >= kChannelCount) failRun(52);
  if (channelTable[number]) failOnFile(55, name, "channel already in use");
  if (resolved.error == 68) failOnFile(68, name, "no such device");
  const size_t bufferSize = how == Opening::kReadWrite ? kRecordBuffer
                            : how == Opening::kInput   ? kInputBlock
                                                       : kFileBuffer;
  if (how == Opening::kOutput) {
    for (const auto& other : channelTable) {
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
  c->number = static_cast<uint8_t>(number);
  c->mode = how == Opening::kInput       ? ChannelMode::kInput
            : how == Opening::kReadWrite ? ChannelMode::kReadWrite
                                         : ChannelMode::kOutput;
  c->handle = handle;
  c->held = held;
  c->pathName = resolved.pathName;
  c->path = opened;
  channelTable[number] = std::move(c);
}

void closeChannels(std::initializer_list<int> numbers) {
  if (numbers.size() == 0) {
    for (int n = 1; n < kChannelCount; ++n) closeOne(n, false);
    return;
  }
  for (int n : numbers) {
    if (n >= 1 && n < kChannelCount) closeOne(n, false);
  }
}

void abandonChannels() {
  for (int n = 1; n < kChannelCount; ++n) closeOne(n, true);
}

int32_t fileLength(int number) {
  Channel& c = openChannelOrFail(number);
  if (isOutput(c)) writeOutOrFail(c);
  int64_t size = 0;
  const FileFault f = platform().fileSize(c.handle, &size);
  if (f != FileFault::kNone) {
    const uint8_t error = transferFault(f);
    failOnFile(error, leafOf(c.path), faultReason);
  }
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

int16_t atEndOfFile(int number) {
  // Channel 0, the standard input, cannot be read through the platform.
  Channel& c = openChannelOrFail(number);
  if (c.mode == ChannelMode::kOutput) failRun(54);
  if (c.atEnd) return -1;
  if (c.mode == ChannelMode::kReadWrite) return 0;
  uint8_t byte;
  return peekChannelByte(c, &byte) ? 0 : -1;
}

void selectOutputChannel(int number) {
  Channel& c = openChannelOrFail(number);
  if (c.mode == ChannelMode::kInput) failRun(54);
  channelSink.channel = &c;
  setPrintSink(&channelSink);
}

Channel& inputChannel(int number) {
  Channel& c = openChannelOrFail(number);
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
      if (!readBlock(c)) {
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

void setReadPoll(ReadPoll poll) { readPoll = poll; }

uint8_t transferErrorOf(FileFault f) {
  if (uint8_t e = deviceError(f)) return e;
  switch (f) {
    case FileFault::kDiskFull: return 61;
    case FileFault::kLockConflict:
    case FileFault::kWriteProtected: return 70;
    default: return 75;
  }
}

void failOnFile(uint8_t error, std::string_view name, std::string_view reason, const char* file,
                unsigned line) {
  std::string message = "korvanex: ";
  message.append(name).append(": ").append(reason).append("\n");
  platform().writeStderr(message);
  failRun(error, file, line);
}

void failOnChannel(const Channel& c, uint8_t error, std::string_view reason, const char* file,
                   unsigned line) {
  failOnFile(error, leafOf(c.path), reason, file, line);
}

bool lockResultDirectory() {
  Platform& p = platform();
  const std::string directory = p.currentDirectory();
  if (directory.empty()) return true;  // the opening finds the fault
  if (p.lockDirectory(directory) != FileFault::kLockConflict) return true;
  p.pauseBriefly();
  return false;
}

void unlockResultDirectory() { platform().unlockDirectory(); }

void releaseInputFiles() {
  for (const InputFile& f : inputFiles) platform().closeFile(f.handle);
  inputFiles.clear();
}

void resetChannels() {
  channelSink.channel = nullptr;
  setPrintSink(nullptr);
  for (auto& slot : channelTable) slot.reset();
  inputFiles.clear();
}

}  // namespace korvanex
