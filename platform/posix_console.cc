// The terminal side of the POSIX platform: the console drawn on the terminal
// by escape sequences, the keyboard read from it in non-canonical mode, the
// values typed at it read in its own mode, the waits for a stream, the
// printer echo through the print spooler, and the end of the process. The
// terminal is handed back as it was found at every end, also when a signal
// ends the process, and for the time the process is stopped (Ctrl+Z): a
// continue takes it again for the keys and the drawing.
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "platform/charset.h"
#include "platform/posix_platform.h"
#include "platform/posix_terminal.h"

namespace korvanex {
namespace {

// The keyboard is read at most once a millisecond, and the clock is looked at
// only every 64th poll: the run polls before every step, millions of times.
constexpr int kPollsPerClockCheck = 64;
constexpr int64_t kMicrosBetweenReads = 1000;
constexpr long kBriefPauseNanos = 20L * 1000 * 1000;
// The longest wait for a stream before the keyboard is polled again: a key
// or a break ends it at once, this bounds only a break that comes just as
// the wait begins.
constexpr int kInputWaitMillis = 50;
constexpr char kTerminalInputHint[] =
    "korvanex: reading values from the terminal; end them with Ctrl+D\n";

// Only what the signal handlers reach is kept here, for the whole process:
// the flags, the cursor position that the terminal is handed back with, the
// terminal modes, the handler table and the handlers' stack. Lock-free
// atomics, or written before the flag that makes a handler read them.
// Everything else of the terminal is PosixPlatform's.
std::atomic<bool> interruptSeen{false};
// Where the keys come from: standard input, or the controlling terminal
// when the values come through standard input.
std::atomic<int> keyboardFd{0};
std::atomic<bool> screenChanged{false};
std::atomic<bool> modesChanged{false};
// The run holds the terminal: a continue after a stop takes it again. Off
// from the start of the end on, so that a stop during the end cannot leave
// the terminal in key mode.
std::atomic<bool> terminalHeld{false};
// A stop handed the screen back: the drawing forgets the terminal's scroll
// region and cursor.
std::atomic<bool> screenHandedBack{false};
// Where the run last put the cursor, for a handler to hand the terminal
// back with the cursor there (and to put it there again at a continue).
std::atomic<int> cursorLineNow{1};
std::atomic<int> cursorColumnNow{1};
termios savedModes{};
termios keyModes{};

// The signals a handler can catch whose default action ends the process,
// with a core or without; the real-time signals SIGRTMIN..SIGRTMAX join
// them when the handlers are taken, as their numbers are known only then.
// Not here: SIGINT, the break request; SIGPIPE and SIGXFSZ, ignored for the
// whole run so that a write fails instead.
constexpr int kEndSignals[] = {
    SIGHUP,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
    SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM, SIGTERM,   SIGXCPU, SIGVTALRM,
    SIGPROF, SIGSYS,
#ifdef SIGPOLL  // SIGIO on Linux; the BSDs have only SIGIO, and ignore it
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#if defined(SIGPWR) && defined(__linux__)  // elsewhere it may be ignored
    SIGPWR,
#endif
};

// Every handler taken, with the action it replaced, so that all of them
// can be put back.
struct TakenSignal {
  int signal;
  struct sigaction before;
};
struct Handlers {
  bool installed = false;       // every end signal, SIGINT, SIGTSTP, SIGCONT
  bool interruptTaken = false;  // SIGINT, the break key
  bool stopTaken = false;       // SIGTSTP: Ctrl+Z stops the process through it
  // SIGCONT; read by the handler of SIGTSTP.
  std::atomic<bool> continueTaken{false};
  int count = 0;
  TakenSignal taken[NSIG];
};
Handlers handlers;

// The handlers run on a stack of their own: a stack overflow raises
// SIGSEGV with no stack left to run a handler on. Like the handler table,
// set once for the process, whichever platform object takes the handlers.
alignas(16) char handlerStack[64 * 1024];
bool handlerStackSet = false;

// Returns 0, or the errno of the write that failed. Async-signal-safe.
int writeAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

bool terminalCanPlaceCursor() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

int64_t monotonicMicros() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Whether the terminal on fd hands its keys to another process group: a run
// continued in the background leaves the terminal to the shell. A terminal
// that is not the process's own (output redirected to another one) has no
// such group, and is the run's. Async-signal-safe.
bool inBackground(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground >= 0 && foreground != ::getpgrp();
}

// The terminal as the run found it, as restoreConsole leaves it: scroll
// region, autowrap, the modes, and the keys typed to the run that it has not
// read dropped, so that they do not reach the shell. Only async-signal-safe
// calls.
void handBackTerminal() {
  if (screenChanged.load(std::memory_order_relaxed) && !inBackground(1)) {
    // CAN first: it cancels an escape sequence cut off by the signal.
    char bytes[33];
    bytes[0] = '\x18';
    const size_t n = terminalRestoreBytes(cursorLineNow.load(std::memory_order_relaxed),
                                          cursorColumnNow.load(std::memory_order_relaxed),
                                          bytes + 1);
    writeAll(1, bytes, n + 1);
  }
  if (modesChanged.load(std::memory_order_relaxed) && !inBackground(keyboardFd.load(std::memory_order_relaxed))) {
    ::tcsetattr(keyboardFd.load(std::memory_order_relaxed), TCSAFLUSH, &savedModes);
  }
}

// Key mode again after a stop, and the drawing's autowrap off with the
// cursor where the run left it; the screen's text stays as it is. Only
// async-signal-safe calls.
void retakeTerminal() {
  if (!terminalHeld.load(std::memory_order_relaxed)) return;
  if (modesChanged.load(std::memory_order_relaxed) && !inBackground(keyboardFd.load(std::memory_order_relaxed))) {
    ::tcsetattr(keyboardFd.load(std::memory_order_relaxed), TCSANOW, &keyModes);
  }
  if (screenChanged.load(std::memory_order_relaxed) && !inBackground(1)) {
    char bytes[32];
    const size_t n = terminalRetakeBytes(cursorLineNow.load(std::memory_order_relaxed),
                                         cursorColumnNow.load(std::memory_order_relaxed), bytes);
    writeAll(1, bytes, n);
  }
}

// Puts the terminal back and ends the process by the same signal as its
// default action would (a core where that dumps one), so the parent sees how
// it ended. Only async-signal-safe calls.
extern "C" void onEndSignal(int signal) {
  handBackTerminal();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

extern "C" void onInterrupt(int) { interruptSeen.store(true, std::memory_order_relaxed); }

// A stop (Ctrl+Z, kill -TSTP): hands the terminal back, stops the process by
// the signal's default action, and once it is continued takes its handler
// back; the terminal is taken again by the handler of SIGCONT, pending by
// then, or here if there is none. Only async-signal-safe calls.
extern "C" void onStop(int) {
  const int savedErrno = errno;
  handBackTerminal();
  if (screenChanged.load(std::memory_order_relaxed)) {
    screenHandedBack.store(true, std::memory_order_relaxed);
  }
  struct sigaction byDefault {}, mine {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGTSTP, &byDefault, &mine);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Stopped until continued; a process group without a parent shell to
  // continue it is not stopped at all, and goes on at once.
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  ::sigaction(SIGTSTP, &mine, nullptr);
  sigset_t pending;
  sigemptyset(&pending);
  ::sigpending(&pending);
  if (!handlers.continueTaken.load(std::memory_order_relaxed) ||
      sigismember(&pending, SIGCONT) != 1) {
    retakeTerminal();
  }
  errno = savedErrno;
}

// Also a continue after a stop the program could not catch (SIGSTOP).
extern "C" void onContinue(int) {
  const int savedErrno = errno;
  retakeTerminal();
  errno = savedErrno;
}

// Installs handler for the signal if the signal still has its default
// action: one ignored when the program started stays ignored (a run started
// in the background keeps ignoring SIGINT), one with a handler already (a
// sanitizer's runtime) keeps it. A handler that sets the terminal runs with
// every other signal blocked, so that a second one cannot cut into it.
// Returns whether the handler was taken.
bool takeSignal(int signal, void (*handler)(int)) {
  if (handlers.count == NSIG) return false;
  TakenSignal& t = handlers.taken[handlers.count];
  if (::sigaction(signal, nullptr, &t.before) != 0) return false;
  if ((t.before.sa_flags & SA_SIGINFO) != 0 || t.before.sa_handler != SIG_DFL) return false;
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = SA_ONSTACK;
  if (handler == onInterrupt) {
    sigemptyset(&sa.sa_mask);
  } else {
    sigfillset(&sa.sa_mask);
  }
  if (::sigaction(signal, &sa, nullptr) != 0) return false;
  t.signal = signal;
  ++handlers.count;
  return true;
}

// Ctrl+C breaks the run wherever the run is started from.
void takeInterrupt() {
  if (handlers.interruptTaken) return;
  takeSignal(SIGINT, onInterrupt);
  handlers.interruptTaken = true;
}

// Every signal that ends the process hands the terminal back first: taken
// once the run changes the terminal, since without that there is nothing to
// hand back.
void installHandlers() {
  if (handlers.installed) return;
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t own{};
    own.ss_sp = handlerStack;
    own.ss_size = sizeof handlerStack;
    handlerStackSet = ::sigaltstack(&own, nullptr) == 0;
  }
  takeInterrupt();
  for (const int signal : kEndSignals) takeSignal(signal, onEndSignal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) takeSignal(signal, onEndSignal);
#endif
  handlers.continueTaken.store(takeSignal(SIGCONT, onContinue), std::memory_order_relaxed);
  handlers.stopTaken = takeSignal(SIGTSTP, onStop);
  handlers.installed = true;
}

void restoreHandlers() {
  if (!handlers.installed && !handlers.interruptTaken) return;
  for (int i = 0; i < handlers.count; ++i) {
    ::sigaction(handlers.taken[i].signal, &handlers.taken[i].before, nullptr);
  }
  handlers.count = 0;
  if (handlerStackSet) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    handlerStackSet = false;
  }
  handlers.installed = false;
  handlers.interruptTaken = false;
  handlers.stopTaken = false;
  handlers.continueTaken.store(false, std::memory_order_relaxed);
}

// The terminal's own handling of Ctrl+C, Ctrl+S, Ctrl+Z and of line editing
// and echo goes off; a read returns at once with what has been typed.
void enterKeyMode() {
  if (modesChanged.load(std::memory_order_relaxed) || ::isatty(keyboardFd.load()) != 1) return;
  if (::tcgetattr(keyboardFd.load(), &savedModes) != 0) return;
  keyModes = savedModes;
  keyModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  keyModes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  keyModes.c_cc[VMIN] = 0;
  keyModes.c_cc[VTIME] = 0;
  modesChanged.store(true, std::memory_order_relaxed);
  terminalHeld.store(true, std::memory_order_relaxed);
  installHandlers();
  ::tcsetattr(keyboardFd.load(std::memory_order_relaxed), TCSANOW, &keyModes);
}

// Ctrl+Z typed in key mode: the process stops as the terminal would have
// stopped it, through the handler that hands the terminal back, and goes on
// here when it is continued. False when the stop is not the program's to
// take (SIGTSTP was ignored at start): then Ctrl+Z is an ordinary key.
bool suspendProcess() {
  if (!handlers.stopTaken) return false;
  ::raise(SIGTSTP);
  return true;
}

std::string findInPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string dirs = path;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

PosixPlatform::PosixPlatform()
    : stdinTerminal_(::isatty(0) == 1),
      stdoutTerminal_(::isatty(1) == 1 && terminalCanPlaceCursor()),
      stdoutTty_(::isatty(1) == 1),
      runner_(::geteuid()),
      runnerGroup_(::getegid()) {
#if defined(__GLIBC__)
  // What the run frees stays in the heap for what it takes next, instead of
  // going back to the system at once: a run is short, and every block it
  // took afresh (the read buffer, the arrays of values and weights, the
  // sort's buffers) would cost a page fault for each of its pages. The
  // largest of them is well below these limits.
  ::mallopt(M_MMAP_THRESHOLD, 16 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
  // A reader that closes the pipe early (korvanex | head) has seen what it
  // wanted: the write fails with EPIPE, and the run still writes its files.
  ::signal(SIGPIPE, SIG_IGN);
  // A file that would grow past the size limit (ulimit -f): the write fails
  // with EFBIG, a full disk to the run, instead of the signal ending it.
  ::signal(SIGXFSZ, SIG_IGN);
  terminalCharset_ =
      charsetOfLocale(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  if (stdoutTerminal_) {
    winsize ws{};
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      width_ = ws.ws_col;
      lines_ = ws.ws_row;
    }
  }
}

void PosixPlatform::flushScreen() {
  if (!screen_ || screen_->pending().empty() || readingTerminal()) return;
  writeAll(1, screen_->pending().data(), screen_->pending().size());
  screen_->pending().clear();
}

void PosixPlatform::readWaitingKeys() {
  uint8_t bytes[256];
  const ssize_t n = ::read(keyboardFd.load(), bytes, sizeof bytes);
  if (n > 0) keyboard_.decoder.add(bytes, static_cast<size_t>(n));
}

// The spooler's lp reads the echo on its standard input and prints it as one
// job when the echo is switched off again; what lp says goes to /dev/null so
// that the screen stays clean. No lp: the echo goes nowhere.
void PosixPlatform::startPrinter() {
  const std::string lp = findInPath("lp");
  if (lp.empty()) return;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid == 0) {
    // The run ignores these, and an ignored signal stays ignored across
    // exec; lp should get them as any program does.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(fds[0], 0);
    if (quiet >= 0) {
      ::dup2(quiet, 1);
      ::dup2(quiet, 2);
    }
    char* const argv[] = {const_cast<char*>("lp"), nullptr};
    ::execv(lp.c_str(), argv);
    ::_exit(127);
  }
  ::close(fds[0]);
  printer_.fd = fds[1];
  printer_.pid = pid;
}

void PosixPlatform::stopPrinter() {
  if (printer_.fd >= 0) ::close(printer_.fd);
  printer_.fd = -1;
  if (printer_.pid > 0) {
    while (::waitpid(printer_.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  printer_.pid = -1;
}

void PosixPlatform::togglePrinter() {
  printer_.on = !printer_.on;
  if (printer_.on) {
    startPrinter();
  } else {
    stopPrinter();
  }
}

// The screen to draw on, or none when standard output is not a terminal that
// can place the cursor. The first drawing takes the terminal over, or once
// the values typed at it have ended.
TerminalScreen* PosixPlatform::drawingScreen() {
  if (!stdoutTerminal_) return nullptr;
  if (!screen_) screen_.emplace(width_, lines_, terminalCharset_);
  if (!screenBegun_) {
    screen_->begin();
    screenBegun_ = true;
  }
  takeScreen();
  if (screenHandedBack.exchange(false, std::memory_order_relaxed)) screen_->resume();
  return &*screen_;
}

void PosixPlatform::takeScreen() {
  if (!screenBegun_ || screenChanged.load(std::memory_order_relaxed) || readingTerminal()) return;
  installHandlers();
  terminalHeld.store(true, std::memory_order_relaxed);
  screenChanged.store(true, std::memory_order_relaxed);
}

int PosixPlatform::consoleWidth() { return width_; }
int PosixPlatform::consoleLines() { return lines_; }

// The run clears the screen before it prints anything, so the cursor is
// taken to start at the top.
void PosixPlatform::cursorPosition(int* line, int* column) {
  *line = 1;
  *column = 1;
}

void PosixPlatform::putText(int line, int column, const uint8_t* bytes, size_t n) {
  TerminalScreen* s = drawingScreen();
  if (s == nullptr) return;
  s->putText(line, column, bytes, n);
  if (s->pending().size() > 4096) flushScreen();
}

void PosixPlatform::moveCursor(int line, int column) {
  TerminalScreen* s = drawingScreen();
  if (s == nullptr) return;
  s->moveCursor(line, column);
  cursorLineNow.store(line, std::memory_order_relaxed);
  cursorColumnNow.store(column, std::memory_order_relaxed);
  flushScreen();
}

void PosixPlatform::scrollUp(int top, int bottom) {
  TerminalScreen* s = drawingScreen();
  if (s != nullptr) s->scrollUp(top, bottom);
}

void PosixPlatform::blankLines(int top, int bottom) {
  TerminalScreen* s = drawingScreen();
  if (s != nullptr) s->blankLines(top, bottom);
}

bool PosixPlatform::stdinIsConsole() { return stdinTerminal_; }

void PosixPlatform::takeValuesFrom(const std::string& path) {
  struct stat st {};
  if (path == "-") {
    if (!stdinTerminal_) {
      takeKeysFromTerminal();
    } else if (::fstat(0, &st) == 0) {
      terminalInput_ = {true, st.st_rdev, 0};
    }
    return;
  }
  // A name of the terminal the keys come from (/dev/stdin, /dev/tty, its
  // own name): only the mode of the run is chosen by this look, the open
  // judges the file it opens.
  struct stat keys {};
  if (!stdinTerminal_ || ::fstat(0, &keys) != 0 || ::stat(path.c_str(), &st) != 0 ||
      !S_ISCHR(st.st_mode)) {
    return;
  }
  const bool controlling = st.st_rdev == makedev(5, 0) && ::tcgetpgrp(0) >= 0;
  if (st.st_rdev == keys.st_rdev || controlling) terminalInput_ = {true, st.st_rdev, -1};
}

void PosixPlatform::takeKeysFromTerminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // no terminal: no keys
  if (::isatty(fd) != 1) {
    ::close(fd);
    return;
  }
  keyboardFd.store(fd);
  stdinTerminal_ = true;
}
bool PosixPlatform::stdoutIsConsole() { return stdoutTerminal_; }
std::optional<Charset> PosixPlatform::stdoutCharset() {
  if (!stdoutTty_) return std::nullopt;
  return terminalCharset_;
}

// A terminal that cannot place the cursor still shows characters, not code
// page 437 bytes; a file or pipe receives the bytes unchanged.
// On a terminal every call is written at once, so that a report there
// appears line by line.
FileError PosixPlatform::writeStdout(const uint8_t* bytes, size_t n) {
  flushScreen();
  if (stdoutFailure_) return stdoutFailure_;
  if (stdoutTty_) {
    std::string shown;
    for (size_t i = 0; i < n; ++i) appendStreamed(shown, bytes[i], terminalCharset_);
    return writeOutStdout(shown.data(), shown.size());
  }
  if (heldBytes_ + n > kHeldOutput) {
    if (const FileError e = flushStdout()) return e;
    if (n > kHeldOutput) return writeOutStdout(bytes, n);
  }
  std::memcpy(heldOutput_ + heldBytes_, bytes, n);
  heldBytes_ += n;
  return {};
}

FileError PosixPlatform::flushStdout() {
  if (stdoutFailure_ || heldBytes_ == 0) return stdoutFailure_;
  const size_t n = std::exchange(heldBytes_, 0);
  return writeOutStdout(heldOutput_, n);
}

FileError PosixPlatform::writeOutStdout(const void* data, size_t n) {
  const int error = writeAll(1, data, n);
  if (error == 0) return {};
  stdoutFailure_ = FileError(faultOf(error, false), std::strerror(error));
  if (stdoutFailure_.fault != FileFault::kClosedByReader) {
    writeStderr(fileMessage("standard output", stdoutFailure_.reason));
  }
  return stdoutFailure_;
}

void PosixPlatform::writeStderr(std::string_view text) {
  flushStdout();
  if ((screenChanged.load(std::memory_order_relaxed) || screenBegun_) && ::isatty(2) == 1) {
    heldMessages_.append(text);
    return;
  }
  writeAll(2, text.data(), text.size());
}

bool PosixPlatform::showsProgress() {
  return !(screenChanged.load(std::memory_order_relaxed) || screenBegun_) && ::isatty(2) == 1;
}

int64_t PosixPlatform::monotonicMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void PosixPlatform::startKeyboard() {
  takeInterrupt();
  if (readingTerminal()) {
    keyboardWanted_ = true;
    return;
  }
  enterKeyMode();
}

void PosixPlatform::readKeysNext() {
  keyboard_.pollsUntilClock = 1;
  keyboard_.lastRead = INT64_MIN / 2;
}

bool PosixPlatform::breakPending() const { return interruptSeen.load(std::memory_order_relaxed); }

void PosixPlatform::endTerminalInput(bool keys) {
  if (!readingTerminal()) return;
  terminalInput_.ended = true;
  if (keys && keyboardWanted_) enterKeyMode();
  takeScreen();
  flushScreen();
}

// The stream and, in key mode, the keyboard: whichever has something first
// ends the wait, and so does a signal (the break). A key makes the next
// poll read the keyboard.
bool PosixPlatform::awaitInput(FileHandle handle) {
  if (handle == terminalInput_.fd && readingTerminal() && !terminalInput_.hinted) {
    terminalInput_.hinted = true;
    flushStdout();
    writeAll(2, kTerminalInputHint, sizeof kTerminalInputHint - 1);
  }
  if (interruptSeen.load(std::memory_order_relaxed)) return false;
  const int keys = keyboardFd.load(std::memory_order_relaxed);
  pollfd fds[2] = {{handle, POLLIN, 0}, {keys, POLLIN, 0}};
  const bool withKeys =
      modesChanged.load(std::memory_order_relaxed) && !keyboardGone_ && keys != handle;
  const int rc = ::poll(fds, withKeys ? 2 : 1, kInputWaitMillis);
  // A signal (the break) ends the wait; any other failure is the read's to
  // say.
  if (rc < 0) return errno != EINTR && errno != EAGAIN;
  if (withKeys && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) keyboardGone_ = true;
  if (withKeys && (fds[1].revents & POLLIN) != 0) readKeysNext();
  return fds[0].revents != 0;
}

KeyRequests PosixPlatform::takeKeyRequests() {
  KeyRequests r;
  if (interruptSeen.load(std::memory_order_relaxed)) {
    interruptSeen.store(false, std::memory_order_relaxed);
    r.breakRequest = true;
  }
  if (!modesChanged.load(std::memory_order_relaxed)) return r;
  if (keyboard_.decoder.empty()) {
    if (--keyboard_.pollsUntilClock > 0) return r;
    keyboard_.pollsUntilClock = kPollsPerClockCheck;
    const int64_t now = monotonicMicros();
    if (now - keyboard_.lastRead < kMicrosBetweenReads) return r;
    keyboard_.lastRead = now;
    readWaitingKeys();
    if (keyboard_.decoder.empty()) return r;
  }
  const KeyRequests keys = keyboard_.decoder.take();
  r.breakRequest = r.breakRequest || keys.breakRequest;
  r.pauseRequest = keys.pauseRequest;
  r.otherKey = keys.otherKey;
  r.printerToggle = keys.printerToggle;
  if (keys.printerToggle) togglePrinter();
  if (keys.suspendRequest && !suspendProcess()) r.otherKey = true;
  return r;
}

void PosixPlatform::discardKeys() {
  keyboard_.decoder.clear();
  if (stdinTerminal_) ::tcflush(keyboardFd.load(), TCIFLUSH);
}

// One key, not echoed: the terminal is put into key mode for the wait if the
// run ended before the keyboard poll did so. All bytes of the key are taken,
// so the rest of an arrow key's sequence does not reach the shell.
void PosixPlatform::waitForKey() {
  endTerminalInput(false);
  flushStdout();
  flushScreen();
  enterKeyMode();
  for (;;) {
    pollfd p{keyboardFd.load(), POLLIN, 0};
    const int rc = ::poll(&p, 1, -1);
    if (rc < 0) {
      if (errno != EINTR) return;
      if (interruptSeen.exchange(false)) return;  // a SIGINT answers too
      continue;
    }
    uint8_t bytes[64];
    const ssize_t n = ::read(keyboardFd.load(), bytes, sizeof bytes);
    // Ctrl+Z stops the process; the key that ends the wait comes after.
    if (n > 0 && std::memchr(bytes, kSuspendKey, static_cast<size_t>(n)) != nullptr &&
        suspendProcess()) {
      continue;
    }
    if (n > 0) return;
    // Nothing to read although poll said so: the terminal hung up, or input
    // that is not a terminal has ended.
    if (n == 0 && ((p.revents & (POLLHUP | POLLERR)) != 0 ||
                   !modesChanged.load(std::memory_order_relaxed))) {
      return;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN) return;
  }
}

void PosixPlatform::pauseBriefly() {
  endTerminalInput(false);
  flushStdout();
  flushScreen();
  timespec ts{0, kBriefPauseNanos};
  ::nanosleep(&ts, nullptr);
  // The next poll reads the keyboard, whatever the clock says.
  keyboard_.pollsUntilClock = 1;
  keyboard_.lastRead = INT64_MIN / 2;
}

// The echo goes to the printer in the terminal's character set, as a person
// would read it on the screen; line ends stay CR LF. A spooler that went away
// ends the echo without a signal.
void PosixPlatform::echoToPrinter(const uint8_t* bytes, size_t n) {
  if (printer_.fd < 0) return;
  std::string shown;
  for (size_t i = 0; i < n; ++i) appendStreamed(shown, bytes[i], terminalCharset_);
  sigset_t pipeSignal, old, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::sigprocmask(SIG_BLOCK, &pipeSignal, &old);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  const char* p = shown.data();
  size_t left = shown.size();
  while (left > 0) {
    const ssize_t w = ::write(printer_.fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      stopPrinter();
      if (!wasPending) {
        const timespec zero{0, 0};
        ::sigtimedwait(&pipeSignal, nullptr, &zero);
      }
      break;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void PosixPlatform::restoreConsole() {
  endTerminalInput(false);
  terminalHeld.store(false, std::memory_order_relaxed);
  flushScreen();
  if (screen_ && screenChanged.load(std::memory_order_relaxed)) {
    screen_->end();
    flushScreen();
    screenChanged.store(false, std::memory_order_relaxed);
  }
  screenBegun_ = false;
  if (modesChanged.load(std::memory_order_relaxed)) {
    // Keys typed after the last poll were meant for the run, not the shell.
    ::tcsetattr(keyboardFd.load(std::memory_order_relaxed), TCSAFLUSH, &savedModes);
    modesChanged.store(false, std::memory_order_relaxed);
  }
  stopPrinter();
  printer_.on = false;
  restoreHandlers();
  if (!heldMessages_.empty()) {
    writeAll(2, heldMessages_.data(), heldMessages_.size());
    heldMessages_.clear();
  }
}

void PosixPlatform::exitProcess(int status) {
  flushStdout();
  restoreConsole();
  ::_exit(status);
}

// The processors of the affinity mask: a run pinned to one processor has
// no use for threads of its own.
unsigned PosixPlatform::processorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace korvanex
