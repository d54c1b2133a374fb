#include "textout/printing.h"

#include <string>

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
    clearScreen();
  }
};

TEST_F(FakePlatformTest, RedirectedOutputEndsLinesWithCrLfAndClearScreenAddsNothing) {
  clearScreen();
  printText("Messwerte:");
  printItem(" 4 ", true);
  printTextLine("");
  EXPECT_EQ(fake.stdoutBytes, "Messwerte: 4 \r\n\r\n");
}

TEST_F(FakePlatformTest, RedirectedOutputColumnDrivesTheFitRule) {
  // An item that does not fit on the rest of an 80-column line starts a new
  // line; at the start of a line it is written whole, however long.
  printText(std::string(70, 'a'));
  printText(std::string(11, 'b'));
  printText(std::string(100, 'c'));
  printText("d");
  EXPECT_EQ(fake.stdoutBytes, std::string(70, 'a') + "\r\n" + std::string(11, 'b') +
                                  "\r\n" + std::string(100, 'c') + "\r\nd");
}

TEST_F(ConsolePrintingTest, ItemThatEndsInTheLastColumnMovesDownOneLineOnly) {
  useConsole(10, 5);
  printTextLine("0123456789");
  printTextLine("x");
  EXPECT_EQ(fake.screenLine(1), "0123456789");
  EXPECT_EQ(fake.screenLine(2), "x         ");
  EXPECT_EQ(fake.cursorLine, 3);
}

TEST_F(ConsolePrintingTest, LongItemAtColumnOneWrapsCharacterByCharacter) {
  useConsole(10, 5);
  printText("abc");
  printText("0123456789AB");  // does not fit behind abc: new line, then wraps
  EXPECT_EQ(fake.screenText(), "abc\n0123456789\nAB\n\n\n");
}

TEST_F(ConsolePrintingTest, PrintWindowScrollsAndLeavesTheLastLineAlone) {
  useConsole(10, 4);
  fake.putText(4, 1, reinterpret_cast<const uint8_t*>("status"), 6);
  for (const char* line : {"one", "two", "three", "four"}) printTextLine(line);
  // Lines 1 to 3 are the window: "one" scrolled away, line 4 untouched.
  EXPECT_EQ(fake.screenText(), "three\nfour\n\nstatus\n");
  EXPECT_EQ(fake.cursorLine, 3);
  EXPECT_EQ(fake.cursorColumn, 1);
}

TEST_F(ConsolePrintingTest, ClearScreenBlanksEveryLineAndHomesTheCursor) {
  useConsole(10, 4);
  fake.putText(4, 1, reinterpret_cast<const uint8_t*>("status"), 6);
  printTextLine("one");
  clearScreen();
  EXPECT_EQ(fake.screenText(), "\n\n\n\n");
  EXPECT_EQ(fake.cursorLine, 1);
  EXPECT_TRUE(fake.stdoutBytes.empty());
}

TEST_F(FakePlatformTest, TextLimits) {
  const std::string half(16384, 'x');
  EXPECT_EQ(runEndsWith([&] { joinText(half, half); }), 5);
  EXPECT_EQ(runEndsWith([&] { joinText(half, std::string(16383, 'y')); }), -1);
  restart();

  std::vector<TempText> held;
  for (int i = 0; i < kMaxTemporaryTexts; ++i) held.push_back(makeText("t"));
  EXPECT_EQ(runEndsWith([] { makeText("one too many"); }), 16);
}

TEST_F(FakePlatformTest, JoinAndAssignBuildTheBannerLine) {
  std::string version;
  assignText(version, "1.04");
  std::string line;
  assignText(line, joinText(joinText("Version ", version), " vom 19. Juli 2007."));
  EXPECT_EQ(line, "Version 1.04 vom 19. Juli 2007.");
}

class CountingSink : public PrintSink {
 public:
  int outputColumn() override { return column; }
  int width() override { return 255; }
  void putByte(uint8_t byte) override {
    bytes.push_back(static_cast<char>(byte));
    column = byte == 13 ? 0 : column + (byte >= 32);
  }
  std::string bytes;
  int column = 0;
};

TEST_F(FakePlatformTest, OnePrintStatementGoesToTheSelectedSink) {
  CountingSink sink;
  sink.column = 250;  // width 255: never a new line of its own
  setPrintSink(&sink);
  printText("abcdefghij");
  printTextLine("25");
  printTextLine("screen");
  EXPECT_EQ(sink.bytes, "abcdefghij25\r\n");
  EXPECT_EQ(fake.stdoutBytes, "screen\r\n");
}

TEST_F(FakePlatformTest, PrintedFormIsTheNumberTextAndOneBlank) {
  printText("Messwerte:");
  printNumberLine(4.0f);
  printNumber(2.5f);
  printNumber(-1.0f);
  printNumberLine(-0.0f);
  EXPECT_EQ(fake.stdoutBytes, "Messwerte: 4 \r\n 2.5 -1  0 \r\n");
}

}  // namespace
}  // namespace korvanex
