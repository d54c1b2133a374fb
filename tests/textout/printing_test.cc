#include "textout/printing.h"

#include <climits>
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
