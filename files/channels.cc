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

// The error of every failed file call, by its fault (the rows, in the order
// of FileFault) and the call (the columns, in the order of FileCall: open
// for input, open for read-write, create, open for output, transfer). A
// missing path and the devices end the run alike at every call. A file
// that cannot be opened is 53 for input, 75 for read-write and 67 for
// output; a refusal is 75, a lock or a read-only medium 70, except that a
// lock on a file to be created is a refusal; a full disk is 61 but where
// a file is created or replaced (the lack of room for a new file).
struct FaultErrors {
  FileFault fault;
  uint8_t byCall[5];
};
// clang-format off
constexpr FaultErrors kFaultErrors[] = {
    //                              I   R   C   O   T
    {FileFault::kNone,             {0,  0,  0,  0,  0}},
    {FileFault::kPathNotFound,     {76, 76, 76, 76, 75}},
    {FileFault::kFileNotFound,     {53, 75, 75, 67, 75}},
    {FileFault::kAccessDenied,     {75, 75, 75, 75, 75}},
    {FileFault::kLockConflict,     {70, 70, 75, 70, 70}},
    {FileFault::kWriteProtected,   {70, 70, 70, 70, 70}},
    {FileFault::kNoDirectoryEntry, {53, 75, 67, 67, 75}},
    {FileFault::kDiskFull,         {61, 61, 75, 67, 61}},
    {FileFault::kTooManyOpen,      {53, 75, 75, 67, 75}},
    {FileFault::kNotReady,         {71, 71, 71, 71, 71}},
    {FileFault::kBadMedium,        {72, 72, 72, 72, 72}},
    {FileFault::kDeviceFault,      {57, 57, 57, 57, 57}},
    {FileFault::kClosedByReader,   {53, 75, 75, 67, 75}},
    {FileFault::kForeignLink,      {75, 75, 75, 75, 75}},
    {FileFault::kOther,            {53, 75, 75, 67, 75}},
};
// clang-format on
constexpr bool rowsInOrder() {
  for (size_t i = 0; i < std::size(kFaultErrors); ++i) {
    if (kFaultErrors[i].fault != static_cast<FileFault>(i)) return false;
  }
  return true;
}
static_assert(rowsInOrder() &&
              std::size(kFaultErrors) == static_cast<size_t>(FileFault::kOther) + 1);
static_assert(std::size(kFaultErrors[0].byCall) == static_cast<size_t>(FileCall::kTransfer) + 1);

std::string leafOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The path whose last part, behind the slash at slash, is leaf: path itself
// where that is its last part already, else made in *made.
const std::string& withLeaf(const std::string& path, size_t slash, const std::string& leaf,
                            std::string* made) {
  if (path.compare(slash + 1, std::string::npos, leaf) == 0) return path;
  made->reserve(slash + 1 + leaf.size());
  made->assign(path, 0, slash + 1);
  *made += leaf;
  return *made;
}

bool isOutput(const Channel& c) { return c.mode == ChannelMode::kOutput || c.holdsOutput; }

size_t byteOrderMarkLength(const ByteBuffer& b, size_t n) {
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
  while (i < n && bytes[i] == kNul) ++i;
  return i;
}

}  // namespace

int Channel::width() { return widthLimit == 255 ? INT_MAX : widthLimit; }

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

// A failed open: the error of the call and its fault, with the words for it.
// While the result directory is locked, the open did not ask for the
// working directory: one removed since the lock is the fault then, as when
// the open finds none.
void Channels::failOpen(FileCall call, const FileError& e, const std::string& path,
                        std::string_view name, const char* file, unsigned line) {
  if (!lockedDirectory_.empty() && platform_.currentDirectory().empty()) {
    failWithoutDirectory(name);
  }
  failOnFile(fileErrorOf(call, e.fault), leafOf(path), e.reason, file, line);
}

void Channels::failWithoutDirectory(std::string_view name) {
  failOnFile(76, name, "working directory no longer exists");
}

// A read, write, size, cut or close of the channel's file that the platform
// refused.
void Channels::failTransfer(const Channel& c, const FileError& e, const char* file,
                            unsigned line) {
  failOnFile(fileErrorOf(FileCall::kTransfer, e.fault), c.name, e.reason, file, line);
}

Channel& Channels::openOrFail(int number) {
  if (number < 1 || number >= kChannelCount || !table_[number]) failRun(52);
  return *table_[number];
}

// Takes the channel out of the table; its handle is still open.
std::unique_ptr<Channel> Channels::detach(Channel& c) {
  --openChannels_;
  return std::move(table_[c.number]);
}

// Writes the waiting bytes out; a write that stores less than asked is a
// full disk.
FileError Channels::writeOut(Channel& c) {
  if (c.position > 0) {
    size_t stored = 0;
    FileError e = platform_.writeFile(c.handle, c.buffer.data(), c.position, &stored);
    if (e) return e;
    if (stored < c.position) return FileError(FileFault::kDiskFull, std::move(e.reason));
    c.position = 0;
    c.written = true;
  }
  c.holdsOutput = false;
  return {};
}

// Closes the released channel's file. An output file takes the place of the
// old one, unless the run failed on it (failed): then the old one stays.
void Channels::closeReleased(std::unique_ptr<Channel> owned, const FileError& failed) {
  FileError e;
  if (owned->mode == ChannelMode::kOutput) {
    if (failed) {
      platform_.discardReplacement(owned->handle);
    } else {
      e = platform_.commitReplacement(owned->handle);
    }
  } else if (!owned->held && owned->handle >= 0 && owned->stream == nullptr) {
    e = platform_.closeFile(owned->handle);
  }
  if (failed) failTransfer(*owned, failed);
  if (e) failTransfer(*owned, e);
}

// A write-out outside closing: a short write releases the channel, a
// refused one leaves it open for the write-out at its close.
void Channels::writeOutOrFail(Channel& c) {
  const FileError e = writeOut(c);
  if (e.fault == FileFault::kDiskFull) closeReleased(detach(c), e);
  if (e) failTransfer(c, e);
}

// Stores the byte in the buffer, writing the buffer out first when it is
// full; CR sets the print column to 0, a byte of 32 or more adds 1.
void Channels::writeChannelByte(Channel& c, uint8_t byte) {
  if (c.position == c.buffer.size()) writeOutOrFail(c);
  c.buffer[c.position++] = byte;
  c.holdsOutput = true;
  if (byte == kCr) {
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
  FileError failed;
  if (isOutput(*owned)) {
    if (abandoning && owned->mode == ChannelMode::kOutput && !owned->written &&
        owned->position == 0) {
      platform_.discardReplacement(owned->handle);
      return;
    }
    failed = writeOut(*owned);
  }
  closeReleased(std::move(owned), failed);
}

// Keeps the handle of a file opened for reading open for the run, unless a
// handle of the same file is kept already. Returns whether it is kept.
// closes: whether the end of the run closes it (a stream's handle is
// closed with the stream, standard input never).
bool Channels::rememberInputFile(FileHandle handle, bool closes) {
  FileIdentity id;
  if (platform_.fileIdentity(handle, &id)) return false;
  for (const InputFile& f : inputFiles_) {
    if (f.identity == id) return false;
  }
  inputFiles_.push_back({id, handle, closes});
  return true;
}

StreamCopy* Channels::addStream(const std::string& path, FileHandle handle, bool closes) {
  auto made = std::make_unique<StreamCopy>();
  made->path = path;
  made->handle = handle;
  made->closes = closes;
  streams_.push_back(std::move(made));
  return streams_.back().get();
}

StreamCopy* Channels::streamOf(const std::string& path) {
  for (const std::unique_ptr<StreamCopy>& s : streams_) {
    if (s->path == path) return s.get();
  }
  return nullptr;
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
// ("O"). Every failure ends the run with the error of its call and fault.
// openPath is the name found on disk, createPath the one a new file gets,
// name the one the caller gave; *replaced the identity of the file that an
// output replaces.
FileHandle Channels::openForMode(ChannelMode how, std::string_view name,
                                 const std::string& openPath, const std::string& createPath,
                                 std::string* openedPath, FileIdentity* replaced, bool* made) {
  Platform& p = platform_;
  std::string& path = *openedPath = openPath;
  FileHandle handle = -1;
  if (how == ChannelMode::kOutput) {
    FileError e = p.openReplacement(path, &handle, replaced);
    // A new file gets the upper-case name.
    if (!e && *replaced == FileIdentity{} && createPath != path) {
      p.discardReplacement(handle);
      path = createPath;
      e = p.openReplacement(path, &handle, replaced);
    }
    if (e) failOpen(FileCall::kOpenOutput, e, path, name);
    return handle;
  }
  bool created = false;
  for (;;) {
    const FileError e = p.openFile(path, &handle);
    if (!e) return handle;
    if (how == ChannelMode::kReadWrite && e.fault == FileFault::kFileNotFound && !created) {
      if (!createsInputFiles_) return -1;  // measured as empty
      created = true;
      path = createPath;
      if (const FileError c = p.createFile(path)) failOpen(FileCall::kCreate, c, path, name);
      *made = true;
      continue;
    }
    failOpen(how == ChannelMode::kReadWrite ? FileCall::kOpenReadWrite : FileCall::kOpenInput, e,
             path, name);
  }
}

// The next block of the channel's stream, into its copy. Until the stream
// has something to read, the keyboard is polled between short waits: a
// pipe whose writer is silent, a terminal nobody types at, a slow device.
void Channels::readInputAhead(const Channel& c) {
  StreamCopy& s = *c.stream;
  while (!platform_.awaitInput(s.handle)) {
    if (readPoll_ != nullptr) (*readPoll_)();
  }
  const size_t before = s.bytes.size();
  size_t got = 0;
  try {
    s.bytes.resize(before + kInputBlock);
  } catch (const std::bad_alloc&) {
    failRun(7);
  }
  const FileError e =
      platform_.readFile(s.handle, reinterpret_cast<uint8_t*>(&s.bytes[before]), kInputBlock, &got);
  s.bytes.resize(before + got);
  if (e) failTransfer(c, e);
  if (got == 0) s.ended = true;
}

// A stream into the channel's buffer: from the copy while it holds more
// than the channel has had, else read on into the copy. False at its end.
bool Channels::readStream(Channel& c) {
  StreamCopy& s = *c.stream;
  if (c.copyOffset == s.bytes.size() && !s.ended) readInputAhead(c);
  const size_t n = std::min(c.buffer.size(), s.bytes.size() - c.copyOffset);
  std::copy_n(s.bytes.data() + c.copyOffset, n, c.buffer.data());
  c.copyOffset += n;
  c.count = static_cast<uint32_t>(n);
  return n > 0;
}

// Reads the next block of an input channel; false at the physical end.
bool Channels::readBlock(Channel& c) {
  if (c.blocksRead >= kQuietBlocks && readPoll_ != nullptr) (*readPoll_)();
  if (c.stream != nullptr) {
    if (!readStream(c)) return false;
    if (c.blocksRead < kQuietBlocks) ++c.blocksRead;
    c.position = 0;
    if (c.atFileStart) {
      c.atFileStart = false;
      c.position = static_cast<uint32_t>(byteOrderMarkLength(c.buffer, c.count));
    }
    return true;
  }
  if (c.replaying) {
    if (c.nextBlock == c.keptBlocks) return false;
    if (c.blocksRead < kQuietBlocks) ++c.blocksRead;
    c.count = c.blockEnds[c.nextBlock++];
    if (c.atFileStart) {
      c.atFileStart = false;
      c.position = static_cast<uint32_t>(byteOrderMarkLength(c.buffer, c.firstBlock));
    }
    return true;
  }
  // A kept block goes behind the ones before it.
  const size_t at = c.keeping ? keepRoomFor(c) : 0;
  size_t got = 0;
  if (const FileError e =
          platform_.readFile(c.handle, c.buffer.data() + at, c.buffer.size() - at, &got)) {
    failTransfer(c, e);
  }
  if (c.keeping) c.buffer.resize(at + got);
  if (got == 0) return false;
  if (c.blocksRead < kQuietBlocks) ++c.blocksRead;
  c.count = static_cast<uint32_t>(at + got);
  c.position = static_cast<uint32_t>(at);
  if (c.keeping) c.blockEnds[c.keptBlocks++] = c.count;
  if (c.atFileStart) {
    c.atFileStart = false;
    c.firstBlock = static_cast<uint32_t>(got);
    c.position = static_cast<uint32_t>(byteOrderMarkLength(c.buffer, got));
  }
  return true;
}

// Makes room for one more block behind the kept ones and returns where it
// goes; a channel that would keep more than kKeptBytes forgets what it kept
// and reads into a buffer of one block again.
size_t Channels::keepRoomFor(Channel& c) {
  const size_t held = c.count;
  if (held + kInputBlock <= kKeptBytes && c.keptBlocks < c.blockEnds.size()) {
    c.buffer.resize(held + kInputBlock);
    return held;
  }
  c.keeping = false;
  c.keptBlocks = 0;
  ByteBuffer block(kInputBlock);
  c.buffer.swap(block);
  return 0;
}

void Channels::keepBytes(int number, size_t expected) {
  Channel& c = openOrFail(number);
  if (c.mode != ChannelMode::kInput || c.stream != nullptr || c.blocksRead != 0 || !c.atFileStart ||
      expected > kKeptBytes - kInputBlock) {
    return;
  }
  c.keeping = true;
  // Each block is read behind the last, into room for one more. The block
  // of the open is let go first: nothing is copied into the new room, and
  // its memory is free for the larger one, or for what comes after.
  ByteBuffer().swap(c.buffer);
  c.buffer.reserve(expected + kInputBlock);
  c.count = 0;
  c.position = 0;
}

bool Channels::rewind(int number) {
  Channel& c = openOrFail(number);
  if (!c.keeping || !c.atEnd) return false;
  c.keeping = false;
  c.replaying = true;
  c.nextBlock = 0;
  c.blocksRead = 0;
  c.atEnd = false;
  c.atFileStart = true;
  c.passedNuls = 0;
  c.position = 0;
  c.count = 0;
  return true;
}

void Channels::open(std::string_view mode, int number, std::string_view name) {
  if (mode.empty()) failRun(54);
  ChannelMode how;
  switch (upperCase(mode.front())) {
    case 'I': how = ChannelMode::kInput; break;
    case 'O': how = ChannelMode::kOutput; break;
    case 'R': how = ChannelMode::kReadWrite; break;
    default: failRun(54);
  }
  if (name.empty()) failRun(52);
  Platform& p = platform_;
  // Without a working directory there is no place for the file: it must
  // not end up in the root directory instead. While the result directory
  // is locked, it is the one found at the lock.
  std::string asked;
  const std::string& currentDirectory =
      lockedDirectory_.empty() ? (asked = p.currentDirectory()) : lockedDirectory_;
  ResolvedName resolved =
      resolvePathName(name, currentDirectory.empty() ? "/" : currentDirectory);
  if (resolved.error == 64) failOnFile(64, name, "bad file name");
  if (number < 1 || number >= kChannelCount) failRun(52);
  if (table_[number]) failOnFile(55, name, "channel already in use");
  if (resolved.error == 68) failOnFile(68, name, "no such device");
  const size_t bufferSize = how == ChannelMode::kReadWrite ? kRecordBuffer
                            : how == ChannelMode::kInput   ? kInputBlock
                                                       : kFileBuffer;
  if (how == ChannelMode::kOutput) {
    // As far as the open channels go; while the result files are written,
    // none is.
    for (size_t n = 1, seen = 0; seen < openChannels_ && n < kChannelCount; ++n) {
      const Channel* other = table_[n].get();
      if (other == nullptr) continue;
      ++seen;
      if (other->pathName == resolved.pathName) failOnFile(55, name, "file already open");
    }
  }

  // Names on this system are case-sensitive, the program's are not: a file
  // that matches when case is ignored is the one meant; a new one is made
  // with the upper-case name.
  const std::string& path = resolved.systemPath;
  const size_t slash = path.find_last_of('/');
  const std::string leaf = path.substr(slash + 1);
  std::string found, upper;
  const std::string& openPath =
      leaf.empty() ? path
                   : withLeaf(path, slash,
                              p.matchNameIgnoringCase(slash == 0 ? "/" : path.substr(0, slash), leaf),
                              &found);
  const std::string& createPath = withLeaf(path, slash, upperCase(leaf), &upper);

  if (currentDirectory.empty()) failWithoutDirectory(name);
  std::string opened;
  FileIdentity replaced;
  bool made = false;
  // An input file that is a stream (a named pipe in the file's place) is
  // opened once and read on from its copy.
  StreamCopy* stream = how == ChannelMode::kOutput ? nullptr : streamOf(openPath);
  const FileHandle handle =
      stream != nullptr ? stream->handle
                        : openForMode(how, name, openPath, createPath, &opened, &replaced, &made);
  if (stream != nullptr) opened = openPath;
  bool held = false;
  if (how == ChannelMode::kOutput) {
    if (isInputFile(replaced)) {
      p.discardReplacement(handle);
      failOnFile(75, leafOf(opened), "The same file as an input file, not written");
    }
  } else if (stream == nullptr && handle >= 0) {
    if (p.isStream(handle)) {
      stream = addStream(opened, handle, true);
      rememberInputFile(handle, false);
    } else {
      held = rememberInputFile(handle);
    }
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
    if (how == ChannelMode::kOutput) {
      p.discardReplacement(handle);
    } else if (!held && handle >= 0 && stream == nullptr) {
      p.closeFile(handle);
    }
    failRun(7);
  }
  c->owner = this;
  c->number = static_cast<uint8_t>(number);
  c->mode = how;
  c->handle = handle;
  c->held = held || stream != nullptr;
  c->stream = stream;
  c->pathName = std::move(resolved.pathName);
  c->name = leafOf(opened);
  c->path = std::move(opened);
  c->created = made;
  table_[number] = std::move(c);
  ++openChannels_;
}

void Channels::openNamed(std::string_view mode, int number, const std::string& path,
                         const std::string& shownAs) {
  if (mode.empty()) failRun(54);
  const char letter = upperCase(mode.front());
  if (letter != 'I' && letter != 'R') failRun(54);
  if (number < 1 || number >= kChannelCount) failRun(52);
  if (table_[number]) failOnFile(55, shownAs, "channel already in use");
  // A stream opened before is read on from its copy, never opened again.
  StreamCopy* stream = streamOf(path);
  FileHandle handle = stream == nullptr ? -1 : stream->handle;
  bool held = false;
  if (stream == nullptr) {
    const bool standardInput = path == "-";
    if (standardInput) {
      handle = platform_.standardInput();
    } else if (const FileError e = platform_.openFile(path, &handle)) {
      failOnFile(fileErrorOf(FileCall::kOpenInput, e.fault), shownAs, e.reason);
    }
    if (standardInput || platform_.isStream(handle)) {
      stream = addStream(path, handle, !standardInput);
    }
    held = rememberInputFile(handle, stream == nullptr);
  }
  std::unique_ptr<Channel> c(new (std::nothrow) Channel);
  if (c) {
    try {
      c->buffer.resize(letter == 'R' ? kRecordBuffer : kInputBlock);
    } catch (const std::bad_alloc&) {
      c.reset();
    }
  }
  if (!c) {
    if (!held && stream == nullptr) platform_.closeFile(handle);
    failRun(7);
  }
  c->owner = this;
  c->number = static_cast<uint8_t>(number);
  c->mode = letter == 'R' ? ChannelMode::kReadWrite : ChannelMode::kInput;
  c->handle = handle;
  c->held = held || stream != nullptr;
  c->stream = stream;
  c->pathName = path;
  c->path = path;
  c->name = shownAs;
  table_[number] = std::move(c);
  ++openChannels_;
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
  if (c.handle < 0) return 0;  // a missing file that is not made
  if (c.stream != nullptr) {
    // As much as has come so far, at least a block or the end: whether
    // there is anything at all.
    const StreamCopy& s = *c.stream;
    if (s.bytes.empty() && !s.ended) readInputAhead(c);
    return s.bytes.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s.bytes.size());
  }
  if (isOutput(c)) writeOutOrFail(c);
  int64_t size = 0;
  if (const FileError e = platform_.fileSize(c.handle, &size)) failTransfer(c, e);
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

int16_t Channels::peekEndOfFile(int number) {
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
    if (endsData(b)) {
      c.atEnd = true;
      return false;
    }
    if (b != kNul) {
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
  while (end < c.count && !endsOrdinaryRun(b[end])) ++end;
  const std::string_view run(reinterpret_cast<const char*>(b) + c.position, end - c.position);
  c.position = static_cast<uint32_t>(end);
  return run;
}

uint8_t fileErrorOf(FileCall call, FileFault f) {
  return kFaultErrors[static_cast<size_t>(f)].byCall[static_cast<size_t>(call)];
}

void Channels::failOnFile(uint8_t error, std::string_view name, std::string_view reason,
                          const char* file, unsigned line) {
  platform_.writeStderr(fileMessage(name, reason));
  faultSaid_ = {std::string(name), std::string(reason)};
  failRun(error, file, line);
}

void Channels::failOnChannel(const Channel& c, uint8_t error, std::string_view reason,
                             const char* file, unsigned line) {
  failOnFile(error, c.name, reason, file, line);
}

bool Channels::lockResultDirectory() {
  std::string directory = platform_.currentDirectory();
  if (directory.empty()) return true;  // the opening finds the fault
  if (platform_.lockDirectory(directory).fault == FileFault::kLockConflict) return false;
  lockedDirectory_ = std::move(directory);
  return true;
}

void Channels::unlockResultDirectory() {
  lockedDirectory_.clear();
  platform_.unlockDirectory();
}

void Channels::releaseInputFiles() {
  for (const InputFile& f : inputFiles_) {
    if (f.closes) platform_.closeFile(f.handle);
  }
  inputFiles_.clear();
  for (const std::unique_ptr<StreamCopy>& s : streams_) {
    if (s->closes) platform_.closeFile(s->handle);
  }
  streams_.clear();
}

}  // namespace korvanex
