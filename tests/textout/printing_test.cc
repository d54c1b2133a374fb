#include "textout/printing.h"

#include <climits>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "textout/number_text.h"

namespace korvanex {
namespace {

class ConsolePrintingTest : public FakePlatformTest {
 protected:
  // A console of the given size as standard output.
  void useConsole(int width, int lines) {
    fake.~FakePlatform();
    new (&fake) FakePlatform(width, lines);
    fake.stdoutConsole = true;
    restart();
    console().clearScreen();
  }
};

TEST_F(FakePlatformTest, RedirectedOutputEndsLinesWithCrLfAndClearScreenAddsNothing) {
  console().clearScreen();
  printText(console(), "Messwerte:");
  printItem(console(), " 4 ", true);
  printTextLine(console(), "");
  EXPECT_EQ(fake.stdoutBytes, "Messwerte: 4 \r\n\r\n");
}

TEST_F(FakePlatformTest, RedirectedOutputColumnDrivesTheFitRule) {
  // An item that does not fit on the rest of an 80-column line starts a new
  // line; at the start of a line it is written whole, however long.
  printText(console(), std::string(70, 'a'));
  printText(console(), std::string(11, 'b'));
  printText(console(), std::string(100, 'c'));
  printText(console(), "d");
  EXPECT_EQ(fake.stdoutBytes, std::string(70, 'a') + "\r\n" + std::string(11, 'b') +
                                  "\r\n" + std::string(100, 'c') + "\r\nd");
}

TEST_F(ConsolePrintingTest, ItemThatEndsInTheLastColumnMovesDownOneLineOnly) {
  useConsole(10, 5);
  printTextLine(console(), "0123456789");
  printTextLine(console(), "x");
  EXPECT_EQ(fake.screenLine(1), "0123456789");
  EXPECT_EQ(fake.screenLine(2), "x         ");
  EXPECT_EQ(fake.cursorLine, 3);
}

TEST_F(ConsolePrintingTest, LongItemAtColumnOneWrapsCharacterByCharacter) {
  useConsole(10, 5);
  printText(console(), "abc");
  printText(console(), "0123456789AB");  // does not fit behind abc: new line, then wraps
  EXPECT_EQ(fake.screenText(), "abc\n0123456789\nAB\n\n\n");
}

TEST_F(ConsolePrintingTest, PrintWindowScrollsAndLeavesTheLastLineAlone) {
  useConsole(10, 4);
  fake.putText(4, 1, reinterpret_cast<const uint8_t*>("status"), 6);
  for (const char* line : {"one", "two", "three", "four"}) printTextLine(console(), line);
  // Lines 1 to 3 are the window: "one" scrolled away, line 4 untouched.
  EXPECT_EQ(fake.screenText(), "three\nfour\n\nstatus\n");
  EXPECT_EQ(fake.cursorLine, 3);
  EXPECT_EQ(fake.cursorColumn, 1);
}

TEST_F(ConsolePrintingTest, ClearScreenBlanksEveryLineAndHomesTheCursor) {
  useConsole(10, 4);
  fake.putText(4, 1, reinterpret_cast<const uint8_t*>("status"), 6);
  printTextLine(console(), "one");
  console().clearScreen();
  EXPECT_EQ(fake.screenText(), "\n\n\n\n");
  EXPECT_EQ(fake.cursorLine, 1);
  EXPECT_TRUE(fake.stdoutBytes.empty());
}

// The console as the command line and the terminal make it: the letters
// of the redirected stream in the encoding asked for, a terminal's in its
// own character set (the platform converts code page 437 for it), the
// German letters spelled in ASCII where the terminal has no others, the
// screen drawn on or kept.
TEST(ConsoleTest, EncodingScreenAndTheTerminalsLetters) {
  constexpr auto kUtf8 = Charset::kUtf8;
  constexpr auto kAscii = Charset::kAscii;
  struct Case {
    const char* name;
    bool drawable;                    // a terminal that can place the cursor
    std::optional<Charset> terminal;  // none: a file or pipe
    ConsoleChoice choice;
    const char* stdoutBytes;
    const char* screen;  // the drawn screen's first lines; none: not drawn
  } cases[] = {
      {"file, cp437", false, std::nullopt, {Encoding::kCp437, false},
       "Gr\x94\xE1ter: 4 \r\n\r\n\x9A" "berlauf\r\n", nullptr},
      {"file, utf-8", false, std::nullopt, {Encoding::kUtf8, false},
       "Gr\u00F6\u00DFter: 4 \n\n\u00DC" "berlauf\n", nullptr},
      {"file, utf-8, keep-screen", false, std::nullopt, {Encoding::kUtf8, true},
       "Gr\u00F6\u00DFter: 4 \n\n\u00DC" "berlauf\n", nullptr},
      {"screen kept, cp437", true, kUtf8, {Encoding::kCp437, true},
       "Gr\x94\xE1ter: 4 \r\n\r\n\x9A" "berlauf\r\n", nullptr},
      {"screen kept, utf-8", true, kUtf8, {Encoding::kUtf8, true},
       "Gr\x94\xE1ter: 4 \n\n\x9A" "berlauf\n", nullptr},
      {"screen kept, ASCII terminal", true, kAscii, {Encoding::kUtf8, true},
       "Groesster: 4 \n\nUeberlauf\n", nullptr},
      {"terminal without cursor, ASCII", false, kAscii, {Encoding::kCp437, false},
       "Groesster: 4 \r\n\r\nUeberlauf\r\n", nullptr},
      {"drawn, UTF-8 terminal", true, kUtf8, {Encoding::kUtf8, false}, "",
       "Gr\x94\xE1ter: 4\n\n\x9A" "berlauf"},
      {"drawn, ASCII terminal", true, kAscii, {Encoding::kCp437, false}, "",
       "Groesster: 4\n\nUeberlauf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.stdoutConsole = c.drawable;
    fake.terminalCharset = c.terminal;
    TextStorage texts;
    Console console(fake, c.choice);
    EXPECT_EQ(console.drawsScreen(), c.screen != nullptr);
    console.clearScreen();
    printText(console, "Gr\x94\xE1ter:");
    printNumberLine(console, texts, 4);
    console.writeRaw("\r\n\x9A" "berlauf\r\n");
    console.flush();
    EXPECT_EQ(fake.stdoutBytes, c.stdoutBytes);
    if (c.screen != nullptr) {
      EXPECT_EQ(fake.screenText().substr(0, std::string_view(c.screen).size()), c.screen);
    }
  }
}

TEST(ConsoleTest, SpelledLettersCountForTheFitRule) {
  // "Gr\x94\xE1" takes six columns on an ASCII terminal: after five it no
  // longer fits on a line of ten, where its four bytes would.
  for (const Charset charset : {Charset::kUtf8, Charset::kAscii}) {
    FakePlatform fake(10, 25);
    fake.stdoutConsole = true;
    fake.terminalCharset = charset;
    Console console(fake, {Encoding::kCp437, true});
    printText(console, "12345");
    printTextLine(console, "Gr\x94\xE1");
    EXPECT_EQ(fake.stdoutBytes, charset == Charset::kAscii ? "12345\r\nGroess\r\n"
                                                           : "12345Gr\x94\xE1\r\n");
  }
}

TEST(ConsoleTest, AKeptScreenEndsItsLastLineAtTheEnd) {
  // After a break the output stands behind "*Unterbrochen*": on a terminal
  // the shell's prompt gets a line of its own, a file keeps its bytes.
  for (const bool terminal : {true, false}) {
    FakePlatform fake;
    fake.stdoutConsole = terminal;
    Console console(fake, {Encoding::kCp437, true});
    console.writeRaw("*Unterbrochen*");
    console.flush();
    EXPECT_EQ(fake.stdoutBytes, terminal ? "*Unterbrochen*\r\n" : "*Unterbrochen*");
  }
}

TEST_F(FakePlatformTest, TextLimits) {
  const std::string half(16384, 'x');
  EXPECT_EQ(runEndsWith([&] { joinText(texts(), half, half); }), 5);
  EXPECT_EQ(runEndsWith([&] { joinText(texts(), half, std::string(16383, 'y')); }), -1);
  restart();

  std::vector<TempText> held;
  for (int i = 0; i < kMaxTemporaryTexts; ++i) held.push_back(makeText(texts(), "t"));
  EXPECT_EQ(runEndsWith([this] { makeText(texts(), "one too many"); }), 16);
}

TEST_F(FakePlatformTest, JoinAndAssignBuildTheBannerLine) {
  std::string version;
  assignText(version, "1.04");
  std::string line;
  assignText(line, joinText(texts(), joinText(texts(), "Version ", version), " vom 19. Juli 2007."));
  EXPECT_EQ(line, "Version 1.04 vom 19. Juli 2007.");
}

// A target without a width, as a file channel is: the fit rule never starts
// a new line there, and a statement goes only where it is sent.
class CountingTarget : public PrintTarget {
 public:
  int outputColumn() override { return column; }
  int width() override { return INT_MAX; }
  void putBytes(std::string_view b) override {
    bytes.append(b);
    column += static_cast<int>(b.size());
  }
  void newLine() override {
    bytes += "\r\n";
    column = 0;
  }
  std::string bytes;
  int column = 0;
};

TEST_F(FakePlatformTest, APrintStatementGoesToItsTarget) {
  CountingTarget file;
  file.column = 250;
  printText(file, "abcdefghij");
  printTextLine(file, "25");
  printTextLine(console(), "screen");
  printNumberLine(file, texts(), 4.0f);
  EXPECT_EQ(file.bytes, "abcdefghij25\r\n 4 \r\n");
  EXPECT_EQ(fake.stdoutBytes, "screen\r\n");
}

TEST_F(FakePlatformTest, PrintedFormIsTheNumberTextAndOneBlank) {
  printText(console(), "Messwerte:");
  printNumberLine(console(), texts(), 4.0f);
  printNumber(console(), texts(), 2.5f);
  printNumber(console(), texts(), -1.0f);
  printNumberLine(console(), texts(), -0.0f);
  EXPECT_EQ(fake.stdoutBytes, "Messwerte: 4 \r\n 2.5 -1  0 \r\n");
}

}  // namespace
}  // namespace korvanex
