// The platform on Linux and other POSIX systems: the terminal as the
// console, the terminal's keys as the keyboard, files through the POSIX
// file calls with errno sorted into FileFault in one table.
#pragma once

#include "platform/platform.h"

namespace korvanex {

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
  FileFault writeStdout(const uint8_t* bytes, size_t n) override;
  void writeStderr(std::string_view text) override;
  void startKeyboard() override;
  KeyRequests takeKeyRequests() override;
  void discardKeys() override;
  void waitForKey() override;
  void pauseBriefly() override;
  void echoToPrinter(const uint8_t* bytes, size_t n) override;
  void restoreConsole() override;
  [[noreturn]] void exitProcess(int status) override;

  std::string currentDirectory() override;
  std::string matchNameIgnoringCase(const std::string& directory,
                                    const std::string& name) override;
  FileFault openFile(const std::string& path, FileAccess access,
                     FileHandle* handle) override;
  FileFault createFile(const std::string& path) override;
  FileFault closeFile(FileHandle handle) override;
  FileFault readFile(FileHandle handle, uint8_t* buffer, size_t n, size_t* got) override;
  FileFault writeFile(FileHandle handle, const uint8_t* bytes, size_t n,
                      size_t* stored) override;
  FileFault replaceFileStart(FileHandle handle, const uint8_t* bytes, size_t n,
                             size_t* stored) override;
  FileFault truncateFile(FileHandle handle) override;
  FileFault fileIdentity(FileHandle handle, FileIdentity* identity) override;
  FileFault removeFile(const std::string& path) override;
  FileFault fileSize(FileHandle handle, int64_t* size) override;
  std::string describeFault(FileFault f) override;
  FileFault changeDirectory(const std::string& path) override;

  // Opens /dev/null on each of standard input, output and error that is
  // closed, so that no file the run opens later takes descriptor 0, 1 or 2
  // and receives what is meant for a standard stream. Called first thing,
  // before anything else opens a file.
  static void openClosedStandardStreams();

  // Sorts an errno value into the program's reasons. creating says whether
  // the failing call was creating a file.
  static FileFault faultOf(int error, bool creating);

 private:
  bool stdinTerminal_;
  bool stdoutTerminal_;
  int width_ = 80;
  int lines_ = 25;
  int lastErrno_ = 0;  // of the last failed file call or stdout write
};

}  // namespace korvanex
