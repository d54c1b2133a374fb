// What korvanex needs of the operating system: a text console, standard input
// and output, the keyboard, files and the end of the process. Abstract, so the
// tests can put a screen of cells and a file system in memory in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/charset.h"

namespace korvanex {

// Why a file operation failed, sorted once from the system's error codes.
enum class FileFault : uint8_t {
  kNone,
  kPathNotFound,      // a directory on the path does not exist
  kFileNotFound,      // the file itself does not exist
  kAccessDenied,      // refused, and not because of a lock
  kLockConflict,      // another holder has the file locked against this access
  kWriteProtected,    // the medium is read-only
  kNoDirectoryEntry,  // no room for a new directory entry
  kDiskFull,          // a write stored fewer bytes than asked
  kTooManyOpen,       // no file handle left
  kNotReady,          // the drive is not ready
  kBadMedium,         // a medium the drive cannot read
  kDeviceFault,       // any other fault of the device
  kClosedByReader,    // the reading end of a pipe was closed
  kForeignLink,       // a symbolic link that another user owns, not followed
  kOther,             // any other reason
};

// A short English description of the reason, as a person reads it in a
// message on standard error: "No space left on device".
const char* faultDescription(FileFault f);

// How a file call or a write to standard output ended: the fault, and the
// words a person reads for it on standard error, the system's own where it
// gave them ("Permission denied"), faultDescription(fault) where it gave
// none. Taken at the failing call, as later calls change what the system
// says. No fault: an empty reason, which costs nothing.
struct FileError {
  FileFault fault = FileFault::kNone;
  std::string reason;

  FileError() = default;
  // The fault in the words of faultDescription.
  explicit FileError(FileFault f)
      : fault(f), reason(f == FileFault::kNone ? "" : faultDescription(f)) {}
  FileError(FileFault f, std::string why) : fault(f), reason(std::move(why)) {}
  // Whether the call failed.
  explicit operator bool() const { return fault != FileFault::kNone; }
};

// A file's name as a message on standard error shows it: as it is, unless
// it holds a control byte (below 32, DEL, or a C1 control in UTF-8) or a
// byte that is not UTF-8, which the terminal would act on or show as
// something else. Such a name is written as a shell word that gives the
// name back: its other characters in single quotes, each run of those
// bytes as $'...' with \n, \t and the like or three octal digits:
//   KORVANEX.ARI    -> KORVANEX.ARI
//   my values.txt   -> my values.txt
//   "bad\nname"     -> 'bad'$'\n''name'
//   "\x1b[2J"       -> $'\033''[2J'
//   "it's\r"        -> 'it'\''s'$'\r'
std::string quotedName(std::string_view name);
// A text from a file (a line) as a message shows it: the characters that
// show as themselves as they are, every other byte as the escape that
// quotedName writes inside $'...':   "Wert" -> "Wert"   "\x1b[2J" -> "\033[2J"
std::string shownText(std::string_view text);

// The line on standard error that names a file, or standard output, and
// why it failed: "korvanex: KORVANEX.ARI: Permission denied" and its line
// end; the name as quotedName shows it.
std::string fileMessage(std::string_view name, std::string_view reason);

using FileHandle = int;

// Which file a handle reaches: two names of one file have the same identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Requests that the keyboard handler recorded since they were last taken.
struct KeyRequests {
  bool breakRequest = false;    // Ctrl+Break (Ctrl+C on a terminal)
  bool pauseRequest = false;    // Ctrl+Num Lock (Ctrl+S)
  bool printerToggle = false;   // Ctrl+Print Screen (Ctrl+P); the platform
                                // switches its printer echo itself
  bool otherKey = false;        // an ordinary key, which ends a pause
  bool suspendRequest = false;  // Ctrl+Z; the platform stops the process
                                // itself and goes on when it is continued
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Text console. Lines and columns count from 1.
  virtual int consoleWidth() = 0;
  virtual int consoleLines() = 0;
  // Where the console's cursor stands when the program starts.
  virtual void cursorPosition(int* line, int* column) = 0;
  // Shows n code page 437 characters from (line, column) on; the caller
  // guarantees that they fit on that line.
  virtual void putText(int line, int column, const uint8_t* bytes, size_t n) = 0;
  virtual void moveCursor(int line, int column) = 0;
  // Scrolls lines top..bottom up by one; the bottom line becomes blank.
  virtual void scrollUp(int top, int bottom) = 0;
  virtual void blankLines(int top, int bottom) = 0;

  // Standard input and output.
  virtual bool stdinIsConsole() = 0;
  virtual bool stdoutIsConsole() = 0;
  // The character set of the terminal that standard output is, which the
  // platform shows the code page 437 bytes in, whether it draws the screen
  // or is written to as a stream; none where standard output is no
  // terminal (a file, a pipe), which takes the bytes as they are.
  virtual std::optional<Charset> stdoutCharset() = 0;
  // Whether standard input brings data other than from the terminal: a
  // pipe or FIFO (another program writes to it), or a file that is not
  // empty (korvanex < data.txt).
  virtual bool stdinBringsData() = 0;
  // Writes all n bytes, or returns why not: kClosedByReader when the reader
  // of a pipe has gone away, any other fault when the output failed; such a
  // fault is said on standard error here, once ("korvanex: standard output:
  // No space left on device"). Where standard output is no terminal, the
  // bytes may be held back and written with later ones: a failure then
  // comes back from a later writeStdout or from flushStdout. Once a write
  // has failed, nothing more is written and every call returns the fault.
  virtual FileError writeStdout(const uint8_t* bytes, size_t n) = 0;
  // Writes out what writeStdout holds back, and returns how standard output
  // has fared, as writeStdout does. writeStderr, a wait (for a key, a
  // pause, the lock of a directory) and the end of the process write out
  // what is held first.
  virtual FileError flushStdout() { return {}; }
  // Messages for the person at the terminal or the script's log, as they
  // are; nothing the run depends on.
  virtual void writeStderr(std::string_view text) = 0;
  // The messages that writeStderr held back because standard error is the
  // terminal the console's screen is drawn on, where they would break into
  // the screen: the caller shows them on the screen itself. Empty when none
  // are held; the rest are written when the console is restored.
  virtual std::string takeHeldMessages() { return {}; }
  // Whether a line of progress on standard error reaches a person as it is
  // written: standard error is a terminal whose screen is not drawn on.
  // And a clock that only goes forward, in milliseconds, to time it by.
  virtual bool showsProgress() { return false; }
  virtual int64_t monotonicMilliseconds() { return 0; }

  // Keyboard. startKeyboard switches the console's own handling of the
  // break, pause and print keys off; restoreConsole switches it back on and
  // undoes every other change the run made to the console.
  virtual void startKeyboard() = 0;
  virtual KeyRequests takeKeyRequests() = 0;
  // The next takeKeyRequests reads the keyboard, whatever the count of
  // polls and the clock say: for a caller whose polls come milliseconds
  // apart.
  virtual void readKeyboardAtNextPoll() {}
  virtual void discardKeys() = 0;
  virtual void waitForKey() = 0;
  virtual void pauseBriefly() = 0;
  // Every byte shown on the screen, for the echo to the printer: it goes to
  // the printer while the echo is switched on. The platform owns the echo:
  // the printer toggle it takes from the keyboard switches it on and off.
  virtual void echoToPrinter(const uint8_t* bytes, size_t n) = 0;
  virtual void restoreConsole() = 0;

  // Ends the process with the status; never returns.
  [[noreturn]] virtual void exitProcess(int status) = 0;
  // How many processors the process may run on, at least 1: how many of
  // its threads can work at once.
  virtual unsigned processorsAvailable() = 0;

  // Files. Paths are absolute and as the system spells them. A symbolic link
  // on the way to a file is followed only when it belongs to the user the
  // program runs as or to root, each link of a chain judged on its own
  // (kForeignLink otherwise), so that nobody can point a file the program
  // reads or writes at a file of the user's. Every check is made on what
  // was opened, never on a name looked at before. A call that fails says
  // why in the FileError it returns.
  // The working directory as an absolute path; empty when it cannot be
  // found (it was removed while the program ran in it).
  virtual std::string currentDirectory() = 0;
  // The name of the entry of the directory that matches name when case is
  // ignored, if exactly one does and name itself does not exist; else name.
  virtual std::string matchNameIgnoringCase(const std::string& directory,
                                            const std::string& name) = 0;
  // Opens an existing file for reading.
  virtual FileError openFile(const std::string& path, FileHandle* handle) = 0;
  // Creates the file, empty, when nothing is there: exclusively, never over
  // an existing file. kNone when the file exists already.
  virtual FileError createFile(const std::string& path) = 0;
  // Begins to replace the file at path, or to make it when it is missing:
  // the bytes written to *handle go into a new file beside it, which
  // commitReplacement puts in its place in one step, so that a reader sees
  // the old content or the new and nothing between. The file under the name
  // must be one the program may write; *replaced is its identity ({} when
  // there is none). Where the directory takes no new file, and for a file
  // that is not a regular file (a device, a pipe), the bytes go into the
  // file itself: the first write then leaves the old content when it finds
  // no room, and the commit cuts off what is left of the old.
  virtual FileError openReplacement(const std::string& path, FileHandle* handle,
                                    FileIdentity* replaced) = 0;
  // Puts the new file in place and closes the handle. On failure the new
  // file is removed and the old one stays as it was. Where the two are
  // exchanged and the old file, under the new one's name then, cannot be
  // removed, the new file stays in place and the call fails all the same,
  // its reason naming the file that holds the old content.
  virtual FileError commitReplacement(FileHandle handle) = 0;
  // Removes the new file unseen, leaving the old one as it was, and closes
  // the handle.
  virtual void discardReplacement(FileHandle handle) = 0;
  // Standard input, for reading as a file is read (readFile); it is never
  // closed.
  virtual FileHandle standardInput() = 0;
  // Whether the handle reads a stream: anything but a regular file of a
  // disk's file system (a pipe, a terminal, a device, a socket, a file of
  // /proc), whose size says nothing of what it delivers and which is read
  // only once. Standard input is one, whatever it is.
  virtual bool isStream(FileHandle handle) = 0;
  // Waits for the stream on handle to have bytes (or its end) to read,
  // for a few tens of milliseconds at most: true when a read will not
  // wait. False when the wait ran out, or a break or a key came first:
  // the caller polls the keyboard and asks again, so that a break or a
  // pause is taken at once whatever the stream does.
  virtual bool awaitInput(FileHandle handle) = 0;
  // Closes a handle of openFile.
  virtual FileError closeFile(FileHandle handle) = 0;
  virtual FileError readFile(FileHandle handle, uint8_t* buffer, size_t n,
                             size_t* got) = 0;
  // Writes to a handle of openReplacement. A full medium stores fewer
  // bytes than asked (*stored says how many) and returns no fault, but the
  // words for the lack of room ("File too large" at the size limit).
  virtual FileError writeFile(FileHandle handle, const uint8_t* bytes, size_t n,
                              size_t* stored) = 0;
  virtual FileError fileIdentity(FileHandle handle, FileIdentity* identity) = 0;
  virtual FileError fileSize(FileHandle handle, int64_t* size) = 0;
  // Takes the directory for this process alone, against other runs that
  // take it too: kLockConflict while another holds it (after a wait of a
  // few milliseconds, cut short by a break), kNone when it is taken, and
  // kNone also where the directory cannot be locked at all. After a
  // conflict the next takeKeyRequests reads the keyboard, so that a key
  // typed during the wait is taken at once.
  // Held until unlockDirectory or the end of the process.
  virtual FileError lockDirectory(const std::string& path) = 0;
  virtual void unlockDirectory() = 0;
  // Makes path the working directory of the process. A symbolic link on
  // the way that stands in a sticky directory anyone may write is followed
  // only when it belongs to the user the program runs as or to the owner
  // of that directory (kForeignLink otherwise), as the system's
  // protected_symlinks setting would have it, whether that is on or not.
  virtual FileError changeDirectory(const std::string& path) = 0;
};

}  // namespace korvanex
