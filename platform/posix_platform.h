// The platform on Linux and other POSIX systems: the terminal as the
// console, the terminal's keys as the keyboard, files through the POSIX
// file calls with errno sorted into FileFault in one table.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/charset.h"
#include "platform/posix_terminal.h"

namespace korvanex {

// A look at a name in the working directory that follows no link: whether
// something is there, and what (name empty: no look).
struct NameLook {
  std::string name;
  bool found = false;
  struct stat st {};
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform();

  int consoleWidth() override;
  int consoleLines() override;
  void cursorPosition(int* line, int* column) override;
  void putText(int line, int column, const uint8_t* bytes, size_t n) override;
  void moveCursor(int line, int column) override;
  void scrollUp(int top, int bottom) override;
  void blankLines(int top, int bottom) override;
  bool stdinIsConsole() override;
  bool stdoutIsConsole() override;
  std::optional<Charset> stdoutCharset() override;
  bool stdinBringsData() override;
  // Where the values come from, told before the run: "-" standard input,
  // or the file the user named. Values through standard input that is no
  // terminal leave the keys to the controlling terminal when there is one
  // (which counts as the console's), else there are none. Values from the
  // terminal the keys come from are read from it line by line in its own
  // mode, as any program reads typed lines, until its end (Ctrl+D): the
  // keys wait for that end (Ctrl+C, the terminal's break signal, still
  // breaks the run), and so does the drawing of the screen, which would
  // mix with the lines typed. A hint on standard error says so when the
  // reading begins.
  void takeValuesFrom(const std::string& path);
  FileError writeStdout(const uint8_t* bytes, size_t n) override;
  FileError flushStdout() override;
  void writeStderr(std::string_view text) override;
  bool showsProgress() override;
  void readKeyboardAtNextPoll() override { readKeysNext(); }
  int64_t monotonicMilliseconds() override;
  std::string takeHeldMessages() override { return std::exchange(heldMessages_, {}); }
  void startKeyboard() override;
  KeyRequests takeKeyRequests() override;
  void discardKeys() override;
  void waitForKey() override;
  void pauseBriefly() override;
  void echoToPrinter(const uint8_t* bytes, size_t n) override;
  void restoreConsole() override;
  [[noreturn]] void exitProcess(int status) override;
  unsigned processorsAvailable() override;

  std::string currentDirectory() override;
  std::string matchNameIgnoringCase(const std::string& directory,
                                    const std::string& name) override;
  FileError openFile(const std::string& path, FileHandle* handle) override;
  FileError createFile(const std::string& path) override;
  FileError openReplacement(const std::string& path, FileHandle* handle,
                            FileIdentity* replaced) override;
  FileError commitReplacement(FileHandle handle) override;
  void discardReplacement(FileHandle handle) override;
  FileHandle standardInput() override { return 0; }
  bool isStream(FileHandle handle) override;
  bool awaitInput(FileHandle handle) override;
  FileError closeFile(FileHandle handle) override;
  FileError readFile(FileHandle handle, uint8_t* buffer, size_t n, size_t* got) override;
  FileError writeFile(FileHandle handle, const uint8_t* bytes, size_t n,
                      size_t* stored) override;
  FileError fileIdentity(FileHandle handle, FileIdentity* identity) override;
  FileError lockDirectory(const std::string& path) override;
  void unlockDirectory() override;
  FileError fileSize(FileHandle handle, int64_t* size) override;
  FileError changeDirectory(const std::string& path) override;

  // Opens /dev/null on each of standard input, output and error that is
  // closed, so that no file the run opens later takes descriptor 0, 1 or 2
  // and receives what is meant for a standard stream. Called first thing,
  // before anything else opens a file.
  static void openClosedStandardStreams();

  // Sorts an errno value into the program's reasons. creating says whether
  // the failing call was creating a file.
  static FileFault faultOf(int error, bool creating);

 private:
  // The terminal (posix_console.cc). What the signal handlers reach is kept
  // there, at file level; this is what only the calls of the run use.
  void flushScreen();
  TerminalScreen* drawingScreen();
  // The terminal takes the drawing from here on, unless values are still
  // read from it.
  void takeScreen();
  void readWaitingKeys();
  void takeKeysFromTerminal();
  // The next takeKeyRequests reads the keyboard, whatever the count of
  // polls and the clock say: after a wait that a key may have ended.
  void readKeysNext();
  // Whether a break (SIGINT) waits for the next takeKeyRequests.
  bool breakPending() const;
  // The values read from the terminal have ended (or the run ends before):
  // the drawing goes out, and with keys the key mode begins if the run
  // has started the keyboard.
  void endTerminalInput(bool keys);
  bool readingTerminal() const { return terminalInput_.expected && !terminalInput_.ended; }
  void startPrinter();
  void stopPrinter();
  void togglePrinter();

  bool stdinTerminal_;
  bool stdoutTerminal_;
  bool stdoutTty_;
  // Standard output that is no terminal takes the report in a few writes:
  // the bytes wait here until the space is full or flushStdout. After a
  // failed write stdoutFailure_ says why, and nothing more is written.
  static constexpr size_t kHeldOutput = 8192;
  char heldOutput_[kHeldOutput];
  size_t heldBytes_ = 0;
  FileError stdoutFailure_;
  FileError writeOutStdout(const void* data, size_t n);
  int width_ = 80;
  int lines_ = 25;
  Charset terminalCharset_ = Charset::kAscii;
  // Messages for standard error held back while the run draws on the
  // terminal that standard error shares: written into the drawing they
  // would break the screen, so they follow it when the terminal is handed
  // back.
  std::string heldMessages_;
  // The screen, from the first drawing on. Until the terminal takes it
  // (takeScreen), what is drawn waits in the screen's pending bytes.
  std::optional<TerminalScreen> screen_;
  bool screenBegun_ = false;
  // Values typed at the terminal that the keys come from.
  struct TerminalInput {
    bool expected = false;  // the values come from that terminal
    dev_t device = 0;       // the device that names it
    int fd = -1;            // the handle that reads it, once open
    bool hinted = false;    // the hint on standard error is out
    bool ended = false;     // Ctrl+D, or the run ends first
  } terminalInput_;
  bool keyboardWanted_ = false;  // startKeyboard came while values were typed
  bool keyboardGone_ = false;    // the keyboard hung up: no longer waited on
  struct Keyboard {
    KeyDecoder decoder;
    int pollsUntilClock = 1;
    int64_t lastRead = INT64_MIN / 2;
  } keyboard_;
  struct Printer {
    bool on = false;  // follows the toggles the keyboard poll takes
    int fd = -1;
    pid_t pid = -1;
  } printer_;

  // The files (posix_files.cc).
  // A path inside the working directory, as the system is handed it.
  std::string shortened(const std::string& path) const;
  // What matchNameIgnoringCase saw at a name in the working directory: the
  // open that follows it at once starts from there instead of looking
  // again. The next walk of a name takes it, whichever name it walks.
  NameLook lastLook_;
  NameLook takeLook() { return std::exchange(lastLook_, NameLook{}); }
  // The working directory as currentDirectory last found it; the program
  // builds every path from it just before the path is used.
  std::string knownDirectory_;
  // The handle openFile returned last and what its look at the opened file
  // saw: fileIdentity answers from that until the handle is closed, as a
  // handle's file never changes.
  FileHandle lastOpened_ = -1;
  FileIdentity lastOpenedIdentity_;
  // Who the run makes its files as, and the random bits behind the names
  // of new files.
  uid_t runner_;
  gid_t runnerGroup_;
  uint64_t suffixBits_ = 0;

  // A file being replaced: the new file's name beside the old one, in the
  // directory that dir holds open; or, in place, the file itself.
  struct Replacement {
    int dir = -1;         // a descriptor of the directory, or AT_FDCWD
    std::string leaf;     // the name that the new file takes
    std::string newName;  // the new file's name until then
    int target = -1;      // the old file, opened for writing, while it is needed
    FileIdentity identity;   // of the old file
    bool replacing = false;  // an old file was there
    off_t oldSize = 0;
    bool inPlace = false;
    bool regular = true;
    off_t written = 0;        // in place: the new bytes written from the start
    std::string oldContent;   // in place: the old bytes, to put back
    bool keptOld = false;
    std::string bytes;  // what the new file received, should it go in place
    // In place: keeps the old content of target; writes the bytes behind
    // those written, putting the old content back on any failure (a lack of
    // room is then *stored 0 with no error); puts it back.
    void keepOldContent();
    int writeInPlace(const uint8_t* bytes, size_t n, size_t* stored);
    void putBackOldContent();
    ~Replacement();
  };
  std::map<FileHandle, std::unique_ptr<Replacement>> replacements_;
  int lockFd_ = -1;  // the directory locked by lockDirectory
  // Whether dir has the set-group-ID bit (the working directory asked once).
  bool setGroupDirectory(int dir);
  int workingDirectorySetGroup_ = -1;  // -1: not asked yet
  // The process's file mode creation mask, asked once.
  mode_t fileModeMask();
  int fileModeMask_ = -1;
};

}  // namespace korvanex
