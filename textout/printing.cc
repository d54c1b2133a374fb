/*
 * Counts temporary texts, lays out print items by the fit rule, and carries their bytes to a drawn
 * screen or an output stream. A TextArg either views bytes held elsewhere or owns a TempText whose
 * buffer it can pass on. printItem asks the PrintTarget for its column, width and shown length
 * before writing, so Console must keep its position current with every write. console_, set once
 * in the constructor, selects the screen cursor or the stream column.
 */
#include "textout/printing.h"

#include <new>
#include <utility>

#include "platform/charset.h"
#include "stats/allocation.h"
#include "stats/fault.h"

namespace korvanex {

TempText::TempText(TextStorage& storage, std::string bytes)
    : storage_(&storage), bytes_(std::move(bytes)) {
  // With 20 texts alive the next one is refused before it is counted. The storage must outlive its
  // texts, as each destructor writes to live_.
  if (storage.live_ >= kMaxTemporaryTexts) failRun(16);
  ++storage.live_;
}

TempText::TempText(TempText&& other) noexcept
    : storage_(other.storage_), bytes_(std::move(other.bytes_)) {
  // The counted place passes to the new object: live_ stays as it is, and the null pointer keeps
  // the emptied object from lowering it.
  other.storage_ = nullptr;
}

TempText::~TempText() {
  if (storage_ != nullptr) --storage_->live_;
}

// Gives up only the bytes; the place in the storage stays taken until this object is destroyed.
std::string TempText::release() { return std::move(bytes_); }

// owned_ is declared before view_ and so is set first, which lets the view refer to the bytes
// where they now lie.
TextArg::TextArg(TempText&& text) : owned_(std::move(text)), view_(owned_->bytes()) {}

std::string TextArg::take() {
  // This moves the buffer out, so view() must not be used afterwards and a second call does not
  // yield the text again.
  if (owned_) return owned_->release();
  return std::string(view_);
}

TempText makeText(TextStorage& storage, std::string_view bytes) {
  std::string copy;
  const AllocationMayFail textStorage;  // its own error, 14
  try {
    copy.assign(bytes);
  } catch (const std::bad_alloc&) {
    failRun(14);
  }
  return TempText(storage, std::move(copy));
}

TempText joinText(TextStorage& storage, TextArg a, TextArg b) {
  // Both sizes are read before take() empties a. A total of 32767 bytes still passes; 32768 is
  // error 5.
  if (a.view().size() + b.view().size() > kMaxTextLength) failRun(5);
  std::string joined;
  const AllocationMayFail textStorage;  // its own error, 14
  try {
    joined = a.take();
    joined.append(b.view());
  } catch (const std::bad_alloc&) {
    failRun(14);
  }
  // Temporaries passed as a and b are still counted here, so the result needs a free place beside
  // them.
  return TempText(storage, std::move(joined));
}

// take() yields an owned string before the assignment starts, so text may be a view of the
// variable itself.
void assignText(std::string& variable, TextArg text) { variable = text.take(); }

void printItem(PrintTarget& target, std::string_view bytes, bool newLine) {
  const auto length = static_cast<long>(target.shownLength(bytes));
  const long column = target.outputColumn();
  // At width 80 an item of 4 columns still fits at column 76 (76 + 4 = 80), but at 78 it starts a
  // new line. An item wider than the line is written whole from column 0.
  if (column > 0 && column + length > target.width()) target.newLine();
  if (!bytes.empty()) target.putBytes(bytes);
  if (newLine) target.newLine();
}

void printText(PrintTarget& target, TextArg text) { printItem(target, text.view(), false); }
void printTextLine(PrintTarget& target, TextArg text) { printItem(target, text.view(), true); }

Console::Console(Platform& platform, ConsoleChoice choice) : platform_(platform) {
  // Any other case is a stream. UTF-8 asked for on a kept terminal sets lf_ but not utf8_, so only
  // the line ends change there.
  console_ = platform.stdoutIsConsole() && !choice.keepScreen;
  const std::optional<Charset> terminal = platform.stdoutCharset();
  spelled_ = terminal == Charset::kAscii;
  lf_ = !console_ && choice.encoding == Encoding::kUtf8;
  utf8_ = lf_ && !terminal;
  keepScreen_ = choice.keepScreen;
  keptScreen_ = keepScreen_ && terminal;
  width_ = platform.consoleWidth();
  lines_ = platform.consoleLines();
  platform.cursorPosition(&cursorLine_, &cursorColumn_);
  if (cursorLine_ > windowBottom()) cursorLine_ = windowBottom();
  if (cursorLine_ < 1) cursorLine_ = 1;
  if (cursorColumn_ < 1 || cursorColumn_ > width_) cursorColumn_ = 1;
}

// Redirected standard output. Once a write has failed nothing more is
// written: a reader that closed the pipe wants no more, and a full disk
// would only fail again. The platform says a failure on standard error.
void Console::stdoutWrite(const uint8_t* bytes, size_t n) {
  if (stdoutFault_ != FileFault::kNone) return;
  stdoutFault_ = platform_.writeStdout(bytes, n).fault;
}

void Console::flush() {
  if (console_ || stdoutFault_ != FileFault::kNone) return;
  // A kept screen ends its last line (after a break), so that the shell's
  // prompt starts on a line of its own.
  if (keptScreen_ && stdoutColumn_ > 1) newLine();
  stdoutFault_ = platform_.flushStdout().fault;
}

// Moves the line only; callers that also want column 1 set it themselves, and writeRaw relies on
// the column staying for a bare LF.
void Console::consoleNewLine() {
  if (cursorLine_ >= windowBottom()) {
    platform_.scrollUp(1, windowBottom());
    cursorLine_ = windowBottom();
  } else {
    ++cursorLine_;
  }
}

// Characters on the console, with the pending wrap at the last column. A run
// that fits on the rest of the line goes to the platform in one piece.
void Console::consoleWrite(const uint8_t* bytes, size_t n) {
  while (n > 0) {
    // The wrap waits for the next byte. After 80 bytes on an 80-column line the column is 81, and
    // a newLine() then moves down one line, not two.
    if (cursorColumn_ > width_) {
      consoleNewLine();
      cursorColumn_ = 1;
    }
    const size_t room = static_cast<size_t>(width_ - cursorColumn_ + 1);
    const size_t piece = n < room ? n : room;
    platform_.putText(cursorLine_, cursorColumn_, bytes, piece);
    cursorColumn_ += static_cast<int>(piece);
    bytes += piece;
    n -= piece;
  }
  // The platform's cursor is parked on the last column while a wrap is pending.
  platform_.moveCursor(cursorLine_, cursorColumn_ > width_ ? width_ : cursorColumn_);
}

int Console::outputColumn() { return console_ ? cursorColumn_ - 1 : stdoutColumn_ - 1; }

// The result views either the input or scratch, so both must outlive it, and scratch must come in
// empty.
std::string_view Console::shown(std::string_view bytes, std::string& scratch) const {
  if (!spelled_) return bytes;
  for (const char c : bytes) {
    const char* spelling = spelledOut(static_cast<uint8_t>(c));
    if (spelling != nullptr) {
      scratch += spelling;
    } else {
      scratch += c;
    }
  }
  return scratch;
}

size_t Console::shownLength(std::string_view bytes) {
  if (!spelled_) return bytes.size();
  size_t n = bytes.size();
  // Adds one column per spelled letter, which matches two-character spellings. This must agree
  // with shown(), or the fit rule would measure something other than what is written.
  for (const char c : bytes) n += spelledOut(static_cast<uint8_t>(c)) != nullptr;
  return n;
}

void Console::streamWrite(std::string_view bytes) {
  if (!lf_) {
    stdoutWrite(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return;
  }
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    // A CR is dropped only if its LF is in the same call; a lone CR is kept.
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (utf8_) {
      appendStreamed(out, b, Charset::kUtf8);
    } else {
      out += static_cast<char>(b);
    }
  }
  stdoutWrite(reinterpret_cast<const uint8_t*>(out.data()), out.size());
}

void Console::putBytes(std::string_view text) {
  std::string scratch;
  const std::string_view bytes = shown(text, scratch);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  platform_.echoToPrinter(data, bytes.size());
  if (console_) {
    consoleWrite(data, bytes.size());
  } else {
    streamWrite(bytes);
    // Counts the bytes before any UTF-8 encoding, so a letter that becomes several bytes still
    // advances one column.
    stdoutColumn_ += static_cast<int>(bytes.size());
  }
}

void Console::newLine() {
  static constexpr uint8_t kCrLf[] = {13, 10};
  platform_.echoToPrinter(kCrLf, 2);
  if (console_) {
    consoleNewLine();
    cursorColumn_ = 1;
    platform_.moveCursor(cursorLine_, 1);
  } else {
    // With LF line ends the pointer skips the 13 and one byte is written.
    stdoutWrite(kCrLf + (lf_ ? 1 : 0), lf_ ? 1 : 2);
    stdoutColumn_ = 1;
  }
}

void Console::clearScreen() {
  if (keepScreen_) return;
  platform_.blankLines(1, windowBottom());
  // The last line lies outside the print window and is blanked separately; with a single line the
  // call above has already covered it.
  if (lines_ > 1) platform_.blankLines(lines_, lines_);
  cursorLine_ = 1;
  cursorColumn_ = 1;
  platform_.moveCursor(1, 1);
}

void Console::writeRaw(std::string_view text) {
  std::string scratch;
  const std::string_view bytes = shown(text, scratch);
  if (!console_) {
    streamWrite(bytes);
    for (char c : bytes) {
      // Counts from the bytes before streamWrite drops a CR, so the column returns to 1 with LF
      // line ends too.
      if (c == '\r') stdoutColumn_ = 1;
      else if (static_cast<uint8_t>(c) >= 32) ++stdoutColumn_;
    }
    return;
  }
  size_t start = 0;
  // The loop runs one step past the end so that a last run without CR or LF is written as well.
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') continue;
    if (i > start) {
      consoleWrite(reinterpret_cast<const uint8_t*>(bytes.data() + start), i - start);
    }
    if (i < bytes.size()) {
      if (bytes[i] == '\r') {
        cursorColumn_ = 1;
      } else {
        consoleNewLine();
      }
      platform_.moveCursor(cursorLine_, cursorColumn_ > width_ ? width_ : cursorColumn_);
    }
    start = i + 1;
  }
}

}  // namespace korvanex
