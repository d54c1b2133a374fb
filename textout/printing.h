// The console is where the report goes: a text screen with a print window
// (lines 1 to lines-1; the last line is never scrolled), or plain lines
// when standard output is redirected or the screen is kept. The platform
// and the command line decide which, once, when the console is made. A
// print statement goes to the console or to a file channel, whichever
// target it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "textout/print_sink.h"

namespace korvanex {

inline constexpr size_t kMaxTextLength = 32767;
inline constexpr int kMaxTemporaryTexts = 20;

// The storage of a run's temporary texts: at most 20 exist at once, and a
// text that the storage cannot hold is error 14.
class TextStorage {
 public:
  TextStorage() = default;
  TextStorage(const TextStorage&) = delete;
  TextStorage& operator=(const TextStorage&) = delete;

 private:
  friend class TempText;
  int live_ = 0;
};

// A text not yet stored in a variable: the result of joinText, numberText or
// trimLeadingBlanks. The operation that receives it consumes it. At most 20
// exist at once in a storage; a 21st ends the run with error 16.
class TempText {
 public:
  TempText(TextStorage& storage, std::string bytes);
  TempText(TempText&& other) noexcept;
  TempText& operator=(TempText&&) = delete;
  TempText(const TempText&) = delete;
  ~TempText();

  const std::string& bytes() const { return bytes_; }

 private:
  friend class TextArg;
  std::string release();

  TextStorage* storage_;
  std::string bytes_;
};

// An argument of a text operation: a constant, a variable, or a temporary,
// which is consumed when the operation is done with it.
class TextArg {
 public:
  TextArg(const char* text) : view_(text) {}                // NOLINT
  TextArg(std::string_view text) : view_(text) {}           // NOLINT
  TextArg(const std::string& text) : view_(text) {}         // NOLINT
  TextArg(TempText&& text);                                 // NOLINT

  std::string_view view() const { return view_; }
  // The bytes as an owned string, taken over from a temporary without a copy.
  std::string take();

 private:
  std::optional<TempText> owned_;
  std::string_view view_;
};

// a followed by b; longer than 32767 bytes: error 5.
TempText joinText(TextStorage& storage, TextArg a, TextArg b);
// The variable receives a copy of the text (a temporary is taken over).
void assignText(std::string& variable, TextArg text);
// Makes a temporary of the bytes; error 14 when no storage is left.
TempText makeText(TextStorage& storage, std::string_view bytes);

// One item of a print statement: the fit rule (an item that does not fit
// on the rest of the line starts a new one, unless the line is empty), the
// bytes, and the new line when newLine is set.
void printItem(PrintTarget& target, std::string_view bytes, bool newLine);
// Writes the text under the fit rule; no new line.
void printText(PrintTarget& target, TextArg text);
// As printText, then the new line that ends the print statement.
void printTextLine(PrintTarget& target, TextArg text);

// How the console writes its lines where standard output is no terminal:
// code page 437 with CR LF line ends, or UTF-8 with LF. A terminal shows
// the letters in its own character set whatever the encoding.
enum class Encoding : uint8_t { kCp437, kUtf8 };

// What the command line chose for the console: the encoding, and whether
// the screen of a terminal is kept, the report written where the cursor
// stands and scrolling as any command's output, instead of cleared and
// drawn on.
struct ConsoleChoice {
  Encoding encoding = Encoding::kCp437;
  bool keepScreen = false;
};

// The console of a run: the screen and its print window, or a stream of
// lines (the redirected standard output, or a terminal whose screen is
// kept). On a terminal that cannot show them the German letters are
// spelled in ASCII ("Groesster"), for the fit rule as well.
class Console final : public PrintTarget {
 public:
  // Asks the platform about the console, once.
  explicit Console(Platform& platform, ConsoleChoice choice = {});
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  int outputColumn() override;
  int width() override { return width_; }
  size_t shownLength(std::string_view bytes) override;
  void putBytes(std::string_view bytes) override;
  void newLine() override;

  // Blanks the whole console and homes the cursor; writes nothing to a
  // redirected standard output, and does nothing where the screen is kept.
  void clearScreen();
  // The lines of the print window (the console's lines less the last one).
  int windowLines() const { return windowBottom(); }
  // Whether the console draws on the screen of a terminal; false for a
  // stream of lines.
  bool drawsScreen() const { return console_; }
  // Bytes written straight to the console output, not formatted: CR goes to
  // column 1, LF to the next line. Used by the messages of the run's end.
  void writeRaw(std::string_view bytes);
  // kNone while redirected standard output takes every byte; afterwards why
  // it stopped (kClosedByReader: the reader closed the pipe, which is no
  // failure of the run).
  FileFault stdoutFault() const { return stdoutFault_; }
  // Has the platform write out what it holds back of a redirected standard
  // output, so that stdoutFault tells how all of it fared; on a kept
  // screen, ends the line the output stands on first.
  void flush();

 private:
  int windowBottom() const { return lines_ > 1 ? lines_ - 1 : 1; }
  void stdoutWrite(const uint8_t* bytes, size_t n);
  void consoleNewLine();
  void consoleWrite(const uint8_t* bytes, size_t n);
  // The bytes as the console writes them: the German letters spelled out
  // where the terminal cannot show them (into scratch); else bytes.
  std::string_view shown(std::string_view bytes, std::string& scratch) const;
  // A stream's bytes in its encoding: UTF-8 where asked and standard output
  // is no terminal, and then LF for each CR LF.
  void streamWrite(std::string_view bytes);

  Platform& platform_;
  bool console_ = false;  // the console draws on the screen
  bool spelled_ = false;  // a terminal that cannot show the German letters
  bool utf8_ = false;     // a stream in UTF-8 with LF, not to a terminal
  bool lf_ = false;       // a stream with LF line ends
  bool keepScreen_ = false;  // the screen is never cleared
  bool keptScreen_ = false;  // a stream on a terminal whose screen is kept
  int width_ = 80;
  int lines_ = 25;
  int cursorLine_ = 1;
  int cursorColumn_ = 1;  // may stand at width + 1: a pending wrap
  int stdoutColumn_ = 1;
  // Why standard output took no more bytes: a closed pipe or a failure.
  FileFault stdoutFault_ = FileFault::kNone;
};

}  // namespace korvanex
