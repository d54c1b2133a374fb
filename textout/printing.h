// The console is where the report goes: a text screen with a print window
// (lines 1 to lines-1; the last line is never scrolled), or plain CR LF
// lines when standard output is redirected. The platform decides which,
// once, at start. One print statement may instead go to a file channel.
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

// A text not yet stored in a variable: the result of joinText, numberText or
// trimLeadingBlanks. The operation that receives it consumes it. At most 20
// exist at once; a 21st ends the run with error 16.
class TempText {
 public:
  explicit TempText(std::string bytes);
  TempText(TempText&& other) noexcept;
  TempText& operator=(TempText&&) = delete;
  TempText(const TempText&) = delete;
  ~TempText();

  const std::string& bytes() const { return bytes_; }

 private:
  friend class TextArg;
  std::string release();

  std::string bytes_;
  bool live_ = true;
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
TempText joinText(TextArg a, TextArg b);
// The variable receives a copy of the text (a temporary is taken over).
void assignText(std::string& variable, TextArg text);
// Makes a temporary of the bytes; error 14 when no storage is left.
TempText makeText(std::string_view bytes);

// Writes the text under the fit rule; no new line.
void printText(TextArg text);
// As printText, then a new line; the print statement ends and the
// destination returns to the screen.
void printTextLine(TextArg text);
// One item of a print statement: the fit rule, the bytes, and the new line
// when newLine is set.
void printItem(std::string_view bytes, bool newLine);
// Blanks the whole console and homes the cursor; writes nothing to a
// redirected standard output.
void clearScreen();

// Bytes written straight to the console output, not formatted: CR goes to
// column 1, LF to the next line. Used by the messages of the run's end.
void writeConsoleRaw(std::string_view bytes);
// kNone while redirected standard output takes every byte; afterwards why
// it stopped (kClosedByReader: the reader closed the pipe, which is no
// failure of the run).
FileFault stdoutFault();

// Asks the platform about the console, once; the state of a fresh start.
void initPrinting();

}  // namespace korvanex
