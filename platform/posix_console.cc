// The terminal side of the POSIX platform: console output by escape
// sequences, the keyboard, and the end of the process.
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix_platform.h"

namespace korvanex {
namespace {

std::atomic<bool> breakPending{false};

extern "C" void onInterrupt(int) { breakPending.store(true); }

void writeAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;  // the screen cannot fail the run
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void terminalWrite(const std::string& s) { writeAll(1, s.data(), s.size()); }

bool terminalCanPlaceCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

PosixPlatform::PosixPlatform()
    : stdinTerminal_(::isatty(0) == 1),
      stdoutTerminal_(::isatty(1) == 1 && terminalCanPlaceCursor()) {
  if (stdoutTerminal_) {
    winsize ws{};
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      width_ = ws.ws_col;
      lines_ = ws.ws_row;
    }
  }
}

int PosixPlatform::consoleWidth() { return width_; }
int PosixPlatform::consoleLines() { return lines_; }

void PosixPlatform::cursorPosition(int* line, int* column) {
  *line = 1;
  *column = 1;
}

void PosixPlatform::putText(int line, int column, const uint8_t* bytes, size_t n) {
  if (!stdoutTerminal_) return;
  std::string s = "\x1b[" + std::to_string(line) + ";" + std::to_string(column) + "H";
  for (size_t i = 0; i < n; ++i) s += bytes[i] < 128 ? static_cast<char>(bytes[i]) : '?';
  terminalWrite(s);
}

void PosixPlatform::moveCursor(int line, int column) {
  if (!stdoutTerminal_) return;
  terminalWrite("\x1b[" + std::to_string(line) + ";" + std::to_string(column) + "H");
}

void PosixPlatform::scrollUp(int top, int bottom) {
  if (!stdoutTerminal_) return;
  terminalWrite("\x1b[" + std::to_string(top) + ";" + std::to_string(bottom) + "r\x1b[" +
                std::to_string(bottom) + ";1H\n\x1b[r");
}

void PosixPlatform::blankLines(int top, int bottom) {
  if (!stdoutTerminal_) return;
  std::string s;
  for (int l = top; l <= bottom; ++l) s += "\x1b[" + std::to_string(l) + ";1H\x1b[2K";
  terminalWrite(s);
}

bool PosixPlatform::stdinIsConsole() { return stdinTerminal_; }
bool PosixPlatform::stdoutIsConsole() { return stdoutTerminal_; }

void PosixPlatform::writeStdout(const uint8_t* bytes, size_t n) { writeAll(1, bytes, n); }

void PosixPlatform::startKeyboard() {
  struct sigaction sa {};
  sa.sa_handler = onInterrupt;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, nullptr);
}

KeyRequests PosixPlatform::takeKeyRequests() {
  KeyRequests r;
  r.breakRequest = breakPending.exchange(false);
  return r;
}

void PosixPlatform::discardKeys() {}

void PosixPlatform::waitForKey() {
  char c;
  while (::read(0, &c, 1) < 0 && errno == EINTR) {
  }
}

void PosixPlatform::pauseBriefly() {
  timespec ts{0, 100 * 1000 * 1000};
  ::nanosleep(&ts, nullptr);
}

void PosixPlatform::echoToPrinter(const uint8_t*, size_t) {}

void PosixPlatform::restoreConsole() {
  ::signal(SIGINT, SIG_DFL);
}

void PosixPlatform::exitProcess(int status) { ::_exit(status); }

}  // namespace korvanex
