// File channels: every file the program touches is opened on a numbered
// channel (1..255) in mode "I" (input), "O" (output) or "R" (read-write),
// read or written through a fixed-size buffer and closed again. Every error
// ends the run through failRun; nothing is returned to the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/byte_buffer.h"
#include "files/line_rule.h"
#include "platform/platform.h"
#include "textout/print_sink.h"

namespace korvanex {

enum class ChannelMode : uint8_t { kInput, kOutput, kReadWrite };

class Channels;
class Poll;

// A stream that channels read through the run's copy of it: standard
// input, or a file named on the command line that is no regular file (a
// pipe, a terminal, a device). It is read once, as far as the channels
// need it, and what it has delivered is kept, so that every opening of it
// reads the same bytes. The limits of the lines bound the copy: the count
// of the values reads no further than 32,768 lines of at most 32,766
// bytes, and a run of NULs longer than a line ends the run at once.
struct StreamCopy {
  std::string path;      // as openNamed was given it; "-" standard input
  FileHandle handle = -1;
  bool closes = false;   // the run closes the handle at its end
  std::string bytes;     // what the stream has delivered so far
  bool ended = false;    // and it delivers no more
};

// What a channel asked of the platform, for the error of its failure.
enum class FileCall : uint8_t {
  kOpenInput,      // "I": opening the file for reading
  kOpenReadWrite,  // "R": opening the file for reading
  kCreate,         // "R": creating the missing file empty
  kOpenOutput,     // "O": beginning the replacement of the file
  kTransfer,       // a read, write, size, cut or close of an open file, or
                   // a write to standard output
};

// The error with which the run ends when the call failed for the fault,
// from the one table of them in channels.cc.
uint8_t fileErrorOf(FileCall call, FileFault f);

// One open file on its channel number. As a print target it takes the
// current print statement of a result file: its column counts the bytes
// since the last CR, and it has no width of its own.
struct Channel final : public PrintTarget {
  int outputColumn() override { return column; }
  int width() override;
  void putBytes(std::string_view bytes) override;
  void newLine() override;

  Channels* owner = nullptr;
  uint8_t number = 0;
  ChannelMode mode = ChannelMode::kInput;
  FileHandle handle = -1;
  ByteBuffer buffer;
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
  // input: every block read since keepBytes stays in buffer, which grows;
  // blockEnds says where each ended, so that a rewound channel hands them
  // out again block by block, as a fresh reading would receive them.
  bool keeping = false;
  bool replaying = false;      // rewound: the blocks come from buffer
  uint32_t firstBlock = 0;     // the length of the first block read
  uint32_t keptBlocks = 0;
  uint32_t nextBlock = 0;      // replaying: the next of blockEnds
  std::array<uint32_t, 128> blockEnds{};
  uint8_t column = 0;
  uint8_t widthLimit = 255;  // the fit rule's column limit; 255: none
  std::string pathName;
  std::string path;  // as opened, the name found on disk
  std::string name;  // in messages: the name on disk, or as the user gave it
  StreamCopy* stream = nullptr;  // reads the run's copy of this stream
  bool created = false;          // the open made the file, empty
  size_t copyOffset = 0;         // a stream: the next byte of the copy
};

// The channel table of one run, with the files it has read.
class Channels {
 public:
  explicit Channels(Platform& platform);
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;
  ~Channels();

  // Opens name on channel number in mode "I" (input), "O" (output) or "R"
  // (the program only ever measures such a file, which is opened for
  // reading and created empty when missing). "O" writes a new file that
  // takes the place of the old one when the channel is closed, so a reader
  // sees the old content or the new; a fault before then leaves the old
  // content. A file opened for output that is a file this run has opened
  // for reading (under any name) is refused with error 75 before it is
  // touched. Errors: 7, 52 to 55, 57, 64, 67, 68, 70 to 72, 75, 76.
  void open(std::string_view mode, int number, std::string_view name);
  // Opens a file that the user named, on channel number in mode "I" or
  // "R" (only measured): path as the system spells it, read as it is (the
  // program's rules for its own names do not apply), never created; "-" is
  // standard input. Standard input and a file that is no regular file are
  // streams (a StreamCopy): opened once, read once and kept, so that every
  // opening of them reads the same bytes, and measured by what they
  // deliver, not by their size. While a stream has nothing to read yet,
  // the read poll is called between short waits. shownAs names it in
  // messages. A missing file: error 53 in both modes; other errors as open.
  void openNamed(std::string_view mode, int number, const std::string& path,
                 const std::string& shownAs);
  // Whether the open of the channel made its file (mode "R", missing).
  // No open channel: error 52.
  bool created(int number) { return openOrFail(number).created; }
  // The file did not exist, and was not made (setCreatesInputFiles(false)).
  bool missing(int number) { return openOrFail(number).handle < 0; }
  // Closes the listed channels; an empty list closes every open channel. A
  // number that is not open is passed over. Output waiting in a buffer is
  // written out first; a fault while closing (61, 70, 75, ...) ends the run
  // after the channel has been released.
  void close(std::initializer_list<int> numbers);
  // Closes every channel as a run that failed or was broken off ends:
  // output waiting in a buffer is written out, but an output file that has
  // received nothing keeps its old content, or stays missing.
  void abandon();
  // Closes the files kept open since they were read; the last step of a run.
  void releaseInputFiles();
  // From here on the input channel keeps the blocks it reads, up to
  // kKeptBytes in all, so that rewind can read the file again without
  // touching it. Beyond that it forgets them and reads as before. expected
  // is what the file is thought to hold: room for it is taken at once, and
  // a file thought longer than can be kept is not kept. A channel that has
  // read already, and standard input, which is kept anyway, keep nothing.
  // No open channel: error 52.
  void keepBytes(int number, size_t expected);
  // Begins the channel's reading again at the start of its file, from the
  // blocks it kept: true when it kept every block up to the end of the data
  // it met. The blocks come again one by one, with the poll before each
  // block as a fresh reading has it, and the end comes where it came
  // before. False, and nothing changed, when it did not keep them all or
  // has not met the end yet. No open channel: error 52.
  bool rewind(int number);
  bool isOpen(int number) const {
    return number >= 1 && number < kChannelCount && table_[number] != nullptr;
  }
  // Takes the working directory for this run alone while it writes its
  // result files, so that runs in one directory take turns and a reader who
  // takes it shared sees the files of one run. False, after a brief pause,
  // while another run holds it: the caller polls the keyboard and asks
  // again (the platform waits a little before it says so). Until the
  // unlock, open takes the files from the working directory found here
  // without asking for it again; a directory removed meanwhile is still
  // error 76 at the open that finds it gone.
  bool lockResultDirectory();
  void unlockResultDirectory();
  // The file's size in bytes; an output channel is written out first. No
  // open channel with the number: error 52.
  int32_t fileLength(int number);
  // -1 at the end of the data (physical end or Ctrl-Z), else 0. No open
  // channel: error 52; an output channel: error 54.
  // (Inline for the common case, a next byte in the block that is neither
  // NUL nor Ctrl-Z, which peekEndOfFile would find the same and leave as it
  // is.)
  int16_t atEndOfFile(int number) {
    if (number >= 1 && number < kChannelCount && table_[number] != nullptr) {
      const Channel& c = *table_[number];
      if (c.mode == ChannelMode::kInput && !c.atEnd && c.passedNuls == 0 &&
          c.position < c.count && !stopsWholeLine(c.buffer[c.position])) {
        return 0;
      }
    }
    return peekEndOfFile(number);
  }
  // The file open on channel number, as the target of a print statement.
  // No open channel: error 52; an input channel: 54.
  Channel& output(int number);
  // The open input channel of that number, for line reading: no open
  // channel is error 52, an output channel error 62.
  Channel& input(int number);
  // Called before every block a channel reads after its first kQuietBlocks
  // (1 MiB), so that a break or a pause is taken during a long read; small
  // files are read without a call. Called too while a stream keeps the
  // reading waiting. Run control hands in its keyboard poll.
  void setReadPoll(Poll* poll) { readPoll_ = poll; }
  // Whether "R" creates a missing file (the default); when it does not, the
  // file is measured as empty and nothing is made.
  void setCreatesInputFiles(bool creates) { createsInputFiles_ = creates; }

  // Names the file and the reason on standard error ("korvanex:
  // KORVANEX.ARI: Permission denied"), then ends the run with error from
  // the given place.
  [[noreturn]] void failOnFile(uint8_t error, std::string_view name, std::string_view reason,
                               const char* file = __builtin_FILE(),
                               unsigned line = __builtin_LINE());
  // As failOnFile, for the file open on the channel.
  [[noreturn]] void failOnChannel(const Channel& channel, uint8_t error, std::string_view reason,
                                  const char* file = __builtin_FILE(),
                                  unsigned line = __builtin_LINE());
  // The file and the reason of the last failOnFile, for the run's record
  // of its error; empty once taken, and before any.
  struct FileFaultSaid {
    std::string name;
    std::string reason;
  };
  FileFaultSaid takeFileFaultSaid() { return std::exchange(faultSaid_, {}); }

 private:
  friend struct Channel;
  friend bool peekChannelByte(Channel& channel, uint8_t* byte);
  struct InputFile {
    FileIdentity identity;
    FileHandle handle;
    bool closes;  // releaseInputFiles closes it (a stream closes its own)
  };

  Channel& openOrFail(int number);
  // atEndOfFile by a look at the next byte, reading the next block for it.
  int16_t peekEndOfFile(int number);
  std::unique_ptr<Channel> detach(Channel& c);
  FileError writeOut(Channel& c);
  void writeOutOrFail(Channel& c);
  void closeReleased(std::unique_ptr<Channel> owned, const FileError& failed);
  void closeOne(int number, bool abandoning);
  bool rememberInputFile(FileHandle handle, bool closes = true);
  // The stream opened before under the path, or none; a new one.
  StreamCopy* streamOf(const std::string& path);
  StreamCopy* addStream(const std::string& path, FileHandle handle, bool closes);
  bool isInputFile(const FileIdentity& id) const;
  FileHandle openForMode(ChannelMode how, std::string_view name, const std::string& openPath,
                         const std::string& createPath, std::string* openedPath,
                         FileIdentity* replaced, bool* made);
  [[noreturn]] void failOpen(FileCall call, const FileError& e, const std::string& path,
                             std::string_view name, const char* file = __builtin_FILE(),
                             unsigned line = __builtin_LINE());
  // Error 76 for the file name, whose working directory is gone.
  [[noreturn]] void failWithoutDirectory(std::string_view name);
  [[noreturn]] void failTransfer(const Channel& c, const FileError& e,
                                 const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE());
  bool readBlock(Channel& c);
  size_t keepRoomFor(Channel& c);
  void writeChannelByte(Channel& c, uint8_t byte);

  static constexpr int kChannelCount = 256;  // 1..255; slot 0 is never a file
  Platform& platform_;
  FileFaultSaid faultSaid_;
  std::array<std::unique_ptr<Channel>, kChannelCount> table_;
  size_t openChannels_ = 0;  // of table_ that are not empty
  // The files this run has opened for reading: none of them is ever
  // written. One handle of each stays open until the run ends, so that no
  // file made meanwhile can take over its identity.
  std::vector<InputFile> inputFiles_;
  Poll* readPoll_ = nullptr;
  bool createsInputFiles_ = true;
  // The working directory found by lockResultDirectory, until the unlock;
  // empty while the result directory is not locked.
  std::string lockedDirectory_;
  // The streams opened so far, with what they have delivered.
  std::vector<std::unique_ptr<StreamCopy>> streams_;
  // Reads the next block of the channel's stream into its copy.
  void readInputAhead(const Channel& c);
  bool readStream(Channel& c);
};

// No line is longer than this many bytes, NUL bytes included.
inline constexpr uint32_t kLongestLine = 32766;
// Reports the next byte into *byte without taking it, or returns false at
// the end (the physical end or the first Ctrl-Z). A byte-order mark (EF BB
// BF, FF FE or FE FF) at the very start of the file is passed over. So are
// NUL bytes, whole runs at a time, but they are counted (takePassedNuls):
// they carry nothing, yet count toward the length of the line they stand
// in. No more NULs are passed over than a line can hold: once more than
// kLongestLine wait uncounted, *byte is 0 and nothing is passed. A refused
// read: error 70 or 75, the channel stays open.
bool peekChannelByte(Channel& channel, uint8_t* byte);
// Takes the byte peekChannelByte reported (never the 0 of a long NUL run).
void takeChannelByte(Channel& channel);
// The NUL bytes passed over since the last call.
uint32_t takePassedNuls(Channel& channel);
// The bytes from the read position on that are none of NUL, LF, CR and
// Ctrl-Z, up to the end of the block read ahead, delivered at once; empty
// when the next byte is one of those or a new block must be read first
// (peekChannelByte does both). Valid until the next read of the channel.
std::string_view takeOrdinaryBytes(Channel& channel);
// An input channel reads its file in blocks of this size; the first
// kQuietBlocks of a channel are read without a poll.
inline constexpr size_t kInputBlock = 65536;
inline constexpr uint32_t kQuietBlocks = 16;
// The most bytes an input channel keeps for a second reading.
inline constexpr size_t kKeptBytes = 4u << 20;

}  // namespace korvanex
