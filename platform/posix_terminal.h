// What korvanex sends to a terminal and reads from it, kept apart from the
// system calls so that it can be tested as plain bytes: the console as
// escape sequences (cursor placement, a scroll region for the print window,
// autowrap off for the run) and the keys of the keyboard poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/charset.h"

namespace korvanex {

// The console drawn on a terminal by escape sequences. Keeps track of where
// the terminal's cursor stands, so that text which continues where the last
// one ended goes out without a cursor placement; the calls append to
// pending() and the owner writes those bytes out.
class TerminalScreen {
 public:
  TerminalScreen(int width, int lines, Charset charset);

  // Default colours and autowrap off: the last column of a line holds a
  // character without the terminal wrapping or scrolling by itself.
  void begin();
  void putText(int line, int column, const uint8_t* bytes, size_t n);
  void moveCursor(int line, int column);
  // Scrolls top..bottom up by one inside a scroll region, so the lines
  // outside it stay as they are; the new bottom line is blank.
  void scrollUp(int top, int bottom);
  void blankLines(int top, int bottom);
  // Back to the terminal's defaults: whole-screen scrolling, autowrap on,
  // the cursor where the program last put it.
  void end();
  // The terminal was handed back and taken again behind the screen's back
  // (a stop and a continue): its scroll region is the whole screen, and
  // where its cursor stands is not known, so the next scroll sets the
  // region again and the next text places the cursor.
  void resume();

  std::string& pending() { return pending_; }

 private:
  void place(int line, int column);

  int width_;
  int lines_;
  Charset charset_;
  int line_ = 0;  // where the terminal's cursor stands; 0: not known
  int column_ = 0;
  int wantedLine_ = 1;  // where the program last put the cursor
  int wantedColumn_ = 1;
  int regionTop_ = 0;  // the scroll region set on the terminal; 0: whole screen
  int regionBottom_ = 0;
  std::string pending_;
};

// Ctrl+Z: in key mode the terminal sends it as a byte instead of stopping
// the program, which then stops itself.
inline constexpr uint8_t kSuspendKey = 0x1A;

// Appends ESC [ line ; column H; also safe in a signal handler.
void appendCursorPlacement(std::string& out, int line, int column);
// The bytes that hand the terminal back at an end: whole-screen scrolling,
// autowrap on, cursor at (line, column). Writes at most 32 bytes to out and
// returns their number; uses no allocation, so a signal handler may call it.
size_t terminalRestoreBytes(int line, int column, char out[32]);
// The bytes that take the terminal again after it was handed back for a
// stop: default colours, autowrap off, cursor at (line, column). Writes at
// most 32 bytes and returns their number; safe in a signal handler.
size_t terminalRetakeBytes(int line, int column, char out[32]);

// Keys read from the terminal, turned into the requests of the keyboard
// poll: Ctrl+C is the break, Ctrl+S the pause, Ctrl+P the printer toggle,
// Ctrl+Z the suspend, every other byte an ordinary key. A pause or a
// suspend and the keys after it are never taken together: the keys typed
// after a pause must still be there to end it, those after a suspend were
// typed after the program went on.
class KeyDecoder {
 public:
  void add(const uint8_t* bytes, size_t n);
  // The requests of the oldest keys, up to and including the first pause or
  // suspend (or up to a second printer toggle); the rest waits for the next
  // call.
  KeyRequests take();
  bool empty() const { return next_ == keys_.size(); }
  void clear();

 private:
  std::string keys_;
  size_t next_ = 0;
};

}  // namespace korvanex
