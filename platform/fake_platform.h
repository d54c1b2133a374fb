// The test double of the platform: a screen of width x lines cells, a log of
// standard output, scripted keys, files in memory, and switches that make
// single calls fail. exitProcess throws FakeExit instead of ending the
// process, so a test can run the program and then read what it left.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace korvanex {

struct FakeExit {
  int status;
};

// The exit status with which fn ended the run, or -1 when it returned.
int runEndsWith(const std::function<void()>& fn);

class FakePlatform : public Platform {
 public:
  explicit FakePlatform(int width = 80, int lines = 25);

  // What a test reads back.
  std::string screenLine(int line) const;  // full width, blanks included
  std::string screenText() const;          // all lines, trailing blanks cut
  int cursorLine = 1;
  int cursorColumn = 1;
  std::string stdoutBytes;
  std::string stderrBytes;
  std::string printerBytes;  // the echo, while printerOn
  bool printerOn = false;    // switched by each scripted printer toggle
  int keyWaits = 0;
  std::string screenAtKeyWait;  // the screen when the last key was awaited
  int keyDiscards = 0;
  bool keyboardStarted = false;
  bool restored = false;
  int exitStatus = -1;
  unsigned processors = 1;  // for the threads of the statistics

  // What a test sets.
  // Redirected, as in a script, unless a test sets the console.
  bool stdinConsole = false;
  std::string stdinBytes;  // what standard input holds, read by readFile
  bool stdinPipe = false;
  bool stdoutConsole = false;
  // The character set of the terminal standard output is; unset, UTF-8
  // for the console and none (no terminal) otherwise.
  std::optional<Charset> terminalCharset;
  bool holdsMessages = false;
  // Standard error shows progress; the clock goes forward by clockStep
  // milliseconds at each look.
  bool progressShown = false;
  int64_t clock = 0;
  int64_t clockStep = 0;
  std::string heldMessages;  // standard error while holdsMessages
  int startLine = 1;
  int startColumn = 1;
  // Standard output takes stdoutRoom bytes in all; a write beyond fails
  // with stdoutFault (a closed pipe, a full disk). Every fault of the fake
  // is told in the words of faultDescription.
  size_t stdoutRoom = SIZE_MAX;
  FileFault stdoutFault = FileFault::kDiskFull;
  // Keys delivered at the n-th call of takeKeyRequests (counted from 1).
  std::map<long, KeyRequests> keysAtTake;
  long keyTakes = 0;

  // Files, by absolute path.
  std::string directory = "/data";
  std::map<std::string, std::string> files;
  std::map<std::string, bool> readOnly;  // path -> refuses writing
  bool writeProtected = false;           // the medium refuses every write access
  std::vector<std::string> directories = {"/data"};
  // Fault switches: the call on the path fails with the fault. An open is
  // openFile or openReplacement of a file that exists, a create createFile
  // or openReplacement of one that does not, a close closeFile or
  // commitReplacement. A removal is that of the old file once
  // commitReplacement has put the new one in its place: the old content
  // stays beside it, as ".NAME.fake00".
  enum class FakeCall : uint8_t { kOpen, kCreate, kRead, kWrite, kClose, kRemove };
  std::map<std::pair<FakeCall, std::string>, FileFault> faults;
  // Free space: every byte of a new file takes it, and a replaced file
  // gives its own back.
  bool diskFull = false;            // no free space at all
  size_t diskFreeBytes = SIZE_MAX;  // this much free space
  // Files that read as streams (a pipe, a device): standard input always.
  std::vector<std::string> streams;
  // awaitInput finds nothing so many times before it finds the bytes; it
  // counts its calls.
  long silentWaits = 0;
  long inputWaits = 0;
  // Symbolic links that another user owns: an open of them fails.
  std::vector<std::string> foreignLinks;
  // Second names of files: path -> the path of the file it names.
  std::map<std::string, std::string> sameFileAs;
  std::vector<std::string> discarded;  // every replacement discarded, in order
  // lockDirectory reports this many conflicts before it takes the lock.
  int lockConflicts = 0;
  bool directoryLocked = false;
  // While tracing, one line for every output and file operation: what it
  // was, on which file, the keyboard polls so far, the length of standard
  // output and of the file afterwards, and its fault.
  bool tracing = false;
  std::vector<std::string> trace;
  // Called after a file is closed: lets a test change files between steps.
  std::function<void(const std::string& path)> onClose;
  size_t bytesRead = 0;  // by every readFile
  // Every writeFile call: the path and the number of bytes asked.
  std::vector<std::pair<std::string, size_t>> writes;
  // Open handles, standard input not counted (it is never closed).
  int openHandles() const {
    int n = 0;
    for (const auto& [handle, f] : open_) n += f.path != "<stdin>";
    return n;
  }

  int consoleWidth() override { return width_; }
  int consoleLines() override { return lines_; }
  void cursorPosition(int* line, int* column) override;
  void putText(int line, int column, const uint8_t* bytes, size_t n) override;
  void moveCursor(int line, int column) override;
  void scrollUp(int top, int bottom) override;
  void blankLines(int top, int bottom) override;
  bool stdinIsConsole() override { return stdinConsole; }
  bool stdoutIsConsole() override { return stdoutConsole; }
  std::optional<Charset> stdoutCharset() override {
    if (terminalCharset) return terminalCharset;
    return stdoutConsole ? std::optional(Charset::kUtf8) : std::nullopt;
  }
  bool stdinBringsData() override { return stdinPipe; }
  FileError writeStdout(const uint8_t* bytes, size_t n) override;
  // With holdsMessages, as the terminal of a drawn screen: standard error
  // is held until takeHeldMessages or the end.
  void writeStderr(std::string_view text) override {
    (holdsMessages ? heldMessages : stderrBytes).append(text);
  }
  std::string takeHeldMessages() override { return std::exchange(heldMessages, {}); }
  bool showsProgress() override { return progressShown; }
  int64_t monotonicMilliseconds() override { return clock += clockStep; }
  void startKeyboard() override { keyboardStarted = true; }
  KeyRequests takeKeyRequests() override;
  void discardKeys() override { ++keyDiscards; }
  void waitForKey() override {
    ++keyWaits;
    screenAtKeyWait = screenText();
  }
  void pauseBriefly() override {}
  void echoToPrinter(const uint8_t* bytes, size_t n) override;
  void restoreConsole() override {
    restored = true;
    stderrBytes += std::exchange(heldMessages, {});
  }
  [[noreturn]] void exitProcess(int status) override;
  unsigned processorsAvailable() override { return processors; }

  std::string currentDirectory() override { return directory; }
  std::string matchNameIgnoringCase(const std::string& dir,
                                    const std::string& name) override;
  FileError openFile(const std::string& path, FileHandle* handle) override;
  FileError createFile(const std::string& path) override;
  FileError openReplacement(const std::string& path, FileHandle* handle,
                            FileIdentity* replaced) override;
  FileError commitReplacement(FileHandle handle) override;
  void discardReplacement(FileHandle handle) override;
  FileHandle standardInput() override;
  bool isStream(FileHandle handle) override;
  bool awaitInput(FileHandle handle) override;
  FileError closeFile(FileHandle handle) override;
  FileError readFile(FileHandle handle, uint8_t* buffer, size_t n, size_t* got) override;
  FileError writeFile(FileHandle handle, const uint8_t* bytes, size_t n,
                      size_t* stored) override;
  FileError fileIdentity(FileHandle handle, FileIdentity* identity) override;
  FileError fileSize(FileHandle handle, int64_t* size) override;
  FileError lockDirectory(const std::string& path) override;
  void unlockDirectory() override;
  FileError changeDirectory(const std::string& path) override;

 private:
  struct OpenFile {
    std::string path;
    bool replacing = false;  // a handle of openReplacement
    size_t position = 0;     // reading
    std::string bytes;       // the new content, until the commit
  };
  bool directoryExists(const std::string& path) const;
  FileIdentity identityOf(const std::string& path) const;
  FileFault openCheck(const std::string& path, bool writing) const;
  FileFault faultAt(FakeCall call, const std::string& path) const;
  std::string pathOf(FileHandle handle) const;
  void note(const char* op, const std::string& path, FileFault f);
  template <typename Call>
  FileError traced(const char* op, const std::string& path, Call call);

  int width_;
  int lines_;
  std::vector<std::string> cells_;
  std::map<FileHandle, OpenFile> open_;
  FileHandle nextHandle_ = 3;
};

}  // namespace korvanex
