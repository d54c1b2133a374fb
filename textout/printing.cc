#include "textout/printing.h"

#include <new>
#include <utility>

#include "stats/fault.h"
#include "platform/platform.h"
#include "stats/allocation.h"

namespace korvanex {
namespace {

struct OutputState {
  bool console = false;  // standard output is the console
  int width = 80;
  int lines = 25;
  int cursorLine = 1;
  int cursorColumn = 1;  // may stand at width + 1: a pending wrap
  int stdoutColumn = 1;
  PrintSink* sink = nullptr;
  int temporaries = 0;
  // Why standard output took no more bytes: a closed pipe or a failure.
  FileFault stdoutFault = FileFault::kNone;
};

OutputState out;

int windowBottom() { return out.lines > 1 ? out.lines - 1 : 1; }

// Redirected standard output. Once a write has failed nothing more is
// written: a reader that closed the pipe wants no more, and a full disk
// would only fail again. A failure other than the closed pipe is said on
// standard error at once, while the system's words for it are at hand.
void stdoutWrite(const uint8_t* bytes, size_t n) {
  if (out.stdoutFault != FileFault::kNone) return;
  Platform& p = platform();
  out.stdoutFault = p.writeStdout(bytes, n);
  if (out.stdoutFault != FileFault::kNone && out.stdoutFault != FileFault::kClosedByReader) {
    p.writeStderr("korvanex: standard output: " + p.describeFault(out.stdoutFault) + "\n");
  }
}

void echo(const uint8_t* bytes, size_t n) {
  platform().echoToPrinter(bytes, n);
}

void consoleNewLine() {
  if (out.cursorLine >= windowBottom()) {
    platform().scrollUp(1, windowBottom());
    out.cursorLine = windowBottom();
  } else {
    ++out.cursorLine;
  }
}

// Characters on the console, with the pending wrap at the last column. A run
// that fits on the rest of the line goes to the platform in one piece.
void consoleWrite(const uint8_t* bytes, size_t n) {
  Platform& p = platform();
  while (n > 0) {
    if (out.cursorColumn > out.width) {
      consoleNewLine();
      out.cursorColumn = 1;
    }
    const size_t room = static_cast<size_t>(out.width - out.cursorColumn + 1);
    const size_t piece = n < room ? n : room;
    p.putText(out.cursorLine, out.cursorColumn, bytes, piece);
    out.cursorColumn += static_cast<int>(piece);
    bytes += piece;
    n -= piece;
  }
  p.moveCursor(out.cursorLine, out.cursorColumn > out.width ? out.width : out.cursorColumn);
}

void screenBytes(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  echo(data, bytes.size());
  if (out.console) {
    consoleWrite(data, bytes.size());
  } else {
    stdoutWrite(data, bytes.size());
    out.stdoutColumn += static_cast<int>(bytes.size());
  }
}

void screenNewLine() {
  static constexpr uint8_t kCrLf[] = {13, 10};
  echo(kCrLf, 2);
  if (out.console) {
    consoleNewLine();
    out.cursorColumn = 1;
    platform().moveCursor(out.cursorLine, 1);
  } else {
    stdoutWrite(kCrLf, 2);
    out.stdoutColumn = 1;
  }
}

}  // namespace

TempText::TempText(std::string bytes) : bytes_(std::move(bytes)) {
  if (out.temporaries >= kMaxTemporaryTexts) failRun(16);
  ++out.temporaries;
}

TempText::TempText(TempText&& other) noexcept
    : bytes_(std::move(other.bytes_)), live_(other.live_) {
  other.live_ = false;
}

TempText::~TempText() {
  if (live_) --out.temporaries;
}

std::string TempText::release() { return std::move(bytes_); }

TextArg::TextArg(TempText&& text) : owned_(std::move(text)), view_(owned_->bytes()) {}

std::string TextArg::take() {
  if (owned_) return owned_->release();
  return std::string(view_);
}

TempText makeText(std::string_view bytes) {
  std::string copy;
  const AllocationMayFail textStorage;  // its own error, 14
  try {
    copy.assign(bytes);
  } catch (const std::bad_alloc&) {
    failRun(14);
  }
  return TempText(std::move(copy));
}

TempText joinText(TextArg a, TextArg b) {
  if (a.view().size() + b.view().size() > kMaxTextLength) failRun(5);
  std::string joined;
  const AllocationMayFail textStorage;  // its own error, 14
  try {
    joined = a.take();
    joined.append(b.view());
  } catch (const std::bad_alloc&) {
    failRun(14);
  }
  return TempText(std::move(joined));
}

void assignText(std::string& variable, TextArg text) { variable = text.take(); }

void printItem(std::string_view bytes, bool newLine) {
  const auto length = static_cast<long>(bytes.size());
  if (PrintSink* sink = out.sink) {
    if (sink->width() != 255 && sink->outputColumn() > 0 &&
        sink->outputColumn() + length > sink->width()) {
      sink->putByte(13);
      sink->putByte(10);
    }
    for (char c : bytes) sink->putByte(static_cast<uint8_t>(c));
    if (newLine) {
      sink->putByte(13);
      sink->putByte(10);
      out.sink = nullptr;
    }
    return;
  }
  const long column = out.console ? out.cursorColumn - 1 : out.stdoutColumn - 1;
  if (column > 0 && column + length > out.width) screenNewLine();
  if (!bytes.empty()) screenBytes(bytes);
  if (newLine) screenNewLine();
}

void printText(TextArg text) { printItem(text.view(), false); }
void printTextLine(TextArg text) { printItem(text.view(), true); }

void clearScreen() {
  Platform& p = platform();
  p.blankLines(1, windowBottom());
  if (out.lines > 1) p.blankLines(out.lines, out.lines);
  out.cursorLine = 1;
  out.cursorColumn = 1;
  p.moveCursor(1, 1);
}

void writeConsoleRaw(std::string_view bytes) {
  if (!out.console) {
    stdoutWrite(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    for (char c : bytes) {
      if (c == '\r') out.stdoutColumn = 1;
      else if (static_cast<uint8_t>(c) >= 32) ++out.stdoutColumn;
    }
    return;
  }
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (i > start) {
      consoleWrite(reinterpret_cast<const uint8_t*>(bytes.data() + start), i - start);
    }
    if (i < bytes.size()) {
      if (bytes[i] == '\r') {
        out.cursorColumn = 1;
      } else {
        consoleNewLine();
      }
      platform().moveCursor(out.cursorLine,
                            out.cursorColumn > out.width ? out.width : out.cursorColumn);
    }
    start = i + 1;
  }
}

FileFault stdoutFault() { return out.stdoutFault; }


void setPrintSink(PrintSink* sink) { out.sink = sink; }

void initPrinting() {
  Platform& p = platform();
  out = OutputState{};
  out.console = p.stdoutIsConsole();
  out.width = p.consoleWidth();
  out.lines = p.consoleLines();
  p.cursorPosition(&out.cursorLine, &out.cursorColumn);
  if (out.cursorLine > windowBottom()) out.cursorLine = windowBottom();
  if (out.cursorLine < 1) out.cursorLine = 1;
  if (out.cursorColumn < 1 || out.cursorColumn > out.width) out.cursorColumn = 1;
}

}  // namespace korvanex
