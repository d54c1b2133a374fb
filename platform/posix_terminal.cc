/*
 * Turns drawing calls into terminal escape sequences and typed bytes into key requests, doing no
 * input or output of its own. Drawing calls append to one pending string and track the cursor and
 * scroll region that those bytes will leave behind, so sequences that would change nothing are
 * left out. That tracking holds only if the bytes reach the terminal complete and in order. The
 * key side is a separate queue, filled by add and drained in portions by take.
 */
#include "platform/posix_terminal.h"

#include <algorithm>

namespace korvanex {
namespace {

constexpr uint8_t kCtrlC = 0x03;
constexpr uint8_t kCtrlP = 0x10;
constexpr uint8_t kCtrlS = 0x13;
// Default colours, autowrap off.
constexpr char kTakeOver[] = "\x1b[0m\x1b[?7l";

// Decimal digits of a positive value into out; returns the new end.
char* appendNumber(char* out, int value) {
  char digits[12];
  int n = 0;
  // Digits come out lowest first and are then copied backwards: 205 is stored as 5, 0, 2.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

char* appendPlacement(char* out, int line, int column) {
  *out++ = '\x1b';
  *out++ = '[';
  out = appendNumber(out, line);
  *out++ = ';';
  out = appendNumber(out, column);
  *out++ = 'H';
  return out;
}

}  // namespace

void appendCursorPlacement(std::string& out, int line, int column) {
  char buffer[32];
  const char* end = appendPlacement(buffer, line, column);
  out.append(buffer, static_cast<size_t>(end - buffer));
}

size_t terminalRestoreBytes(int line, int column, char out[32]) {
  // ESC [ r resets the scroll region and homes the cursor; ESC [ ? 7 h turns
  // autowrap back on.
  static constexpr char kReset[] = "\x1b[r\x1b[?7h";
  char* p = std::copy(kReset, kReset + sizeof kReset - 1, out);
  // The placement must follow the reset, which moves the cursor. Clamping limits each number to
  // four digits, so the total is at most 8 + 12 = 20 of the 32 bytes.
  p = appendPlacement(p, std::clamp(line, 1, 9999), std::clamp(column, 1, 9999));
  return static_cast<size_t>(p - out);
}

size_t terminalRetakeBytes(int line, int column, char out[32]) {
  char* p = std::copy(kTakeOver, kTakeOver + sizeof kTakeOver - 1, out);
  p = appendPlacement(p, std::clamp(line, 1, 9999), std::clamp(column, 1, 9999));
  return static_cast<size_t>(p - out);
}

TerminalScreen::TerminalScreen(int width, int lines, Charset charset)
    : width_(width), lines_(lines), charset_(charset) {}

void TerminalScreen::begin() { pending_ += kTakeOver; }

void TerminalScreen::place(int line, int column) {
  if (line == line_ && column == column_) return;
  appendCursorPlacement(pending_, line, column);
  line_ = line;
  column_ = column;
}

void TerminalScreen::putText(int line, int column, const uint8_t* bytes, size_t n) {
  if (n == 0) return;
  place(line, column);
  for (size_t i = 0; i < n; ++i) appendCell(pending_, bytes[i], charset_);
  // Without autowrap the cursor stops in the last column.
  column_ = std::min(column + static_cast<int>(n), width_);
}

void TerminalScreen::moveCursor(int line, int column) {
  // Recorded even when place sends nothing; putText and scrollUp leave it alone, so end can return
  // here.
  wantedLine_ = line;
  wantedColumn_ = column;
  place(line, column);
}

void TerminalScreen::scrollUp(int top, int bottom) {
  if (top != regionTop_ || bottom != regionBottom_) {
    // Setting the region homes the cursor.
    pending_ += "\x1b[";
    pending_ += std::to_string(top);
    pending_ += ';';
    pending_ += std::to_string(bottom);
    pending_ += 'r';
    regionTop_ = top;
    regionBottom_ = bottom;
    line_ = 1;
    column_ = 1;
  }
  // ESC D (index) on the region's bottom line scrolls the region only.
  place(bottom, 1);
  // The cursor stays on the bottom line, so a repeated scroll of the same region sends only these
  // two bytes.
  pending_ += "\x1b" "D";
}

void TerminalScreen::blankLines(int top, int bottom) {
  for (int line = std::max(top, 1); line <= std::min(bottom, lines_); ++line) {
    place(line, 1);
    pending_ += "\x1b[2K";
  }
}

void TerminalScreen::end() {
  char bytes[32];
  pending_.append(bytes, terminalRestoreBytes(wantedLine_, wantedColumn_, bytes));
  regionTop_ = 0;
  regionBottom_ = 0;
  line_ = wantedLine_;
  column_ = wantedColumn_;
}

void TerminalScreen::resume() {
  regionTop_ = 0;
  regionBottom_ = 0;
  // Zero matches no real position, so the next place cannot skip its sequence.
  line_ = 0;
  column_ = 0;
}

void KeyDecoder::add(const uint8_t* bytes, size_t n) {
  // Storage is reset only once every key is taken; otherwise next_ still points at waiting keys.
  if (next_ == keys_.size()) {
    keys_.clear();
    next_ = 0;
  }
  keys_.append(reinterpret_cast<const char*>(bytes), n);
}

KeyRequests KeyDecoder::take() {
  KeyRequests r;
  while (next_ < keys_.size()) {
    const auto key = static_cast<uint8_t>(keys_[next_]);
    // Tested before next_ advances, so the second toggle stays queued; one flag cannot hold two.
    // Ctrl+P, a, Ctrl+P takes two calls.
    if (key == kCtrlP && r.printerToggle) break;
    ++next_;
    if (key == kCtrlC) {
      r.breakRequest = true;
    } else if (key == kCtrlP) {
      r.printerToggle = true;
    } else if (key == kCtrlS) {
      r.pauseRequest = true;
      break;
    } else if (key == kSuspendKey) {
      r.suspendRequest = true;
      break;
    } else {
      r.otherKey = true;
    }
  }
  return r;
}

void KeyDecoder::clear() {
  keys_.clear();
  next_ = 0;
}

}  // namespace korvanex
