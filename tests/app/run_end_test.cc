#include "app/run_end.h"

#include <new>
#include <string>

#include "tests/test_support.h"
#include "textout/printing.h"

namespace korvanex {
namespace {

const std::string kLocationPattern = "[0-9A-F]{4}:[0-9A-F]{4}";

TEST_F(FakePlatformTest, MessageLineOfANumberedError) {
  printTextLine(console(), "Gesamtwerte: 10 ");
  EXPECT_EQ(runEndsWith([] { failRun(53); }), 53);
  // The text line brings its own CR LF and the message starts with another, hence the blank line
  // between them.
  const std::string prefix =
      "Gesamtwerte: 10 \r\n\r\nDatei nicht gefunden in Zeile Keine Zeilennummer in Modul "
      "KORVANEX an Adresse ";
  // Must be an ASSERT: on output shorter than the prefix, the substr below would throw.
  ASSERT_EQ(fake.stdoutBytes.substr(0, prefix.size()), prefix);
  EXPECT_THAT(fake.stdoutBytes.substr(prefix.size()),
              ::testing::MatchesRegex(kLocationPattern + "\r\n"));
  EXPECT_EQ(fake.keyWaits, 0);  // redirected: no prompt
  EXPECT_TRUE(fake.restored);
}

TEST_F(FakePlatformTest, TextsAreCodePage437AndMissingIdsShowTheFallback) {
  // The literals are split because b and f are hex digits and would be drawn into the escape
  // before them. The id is 0x1000 plus the error number: 0x1037 is error 55.
  EXPECT_EQ(errorText(0x1006), "\x9A" "berlauf");
  EXPECT_EQ(errorText(0x1037), "Datei bereits ge\x94" "ffnet");
  EXPECT_EQ(errorText(0x1001), "Fehler kann nicht ausgegeben werden");
  EXPECT_EQ(runEndsWith([] { failRun(1); }), 1);
  EXPECT_THAT(fake.stdoutBytes,
              ::testing::StartsWith("\r\nFehler kann nicht ausgegeben werden in Zeile "));
}

TEST(LocationTest, NamesTheSourceFileAndLineWhateverTheDirectory) {
  // Four digits, a colon, four digits and the terminating NUL make exactly 10 bytes.
  char a[10], b[10], c[10];
  formatLocation("/build/one/stats/numeric.cc", 0x12, a);
  formatLocation("/elsewhere/stats/numeric.cc", 0x12, b);
  formatLocation("/build/one/stats/numeric.cc", 0x13, c);
  EXPECT_THAT(a, ::testing::MatchesRegex(kLocationPattern));
  EXPECT_STREQ(a, b);
  // The line number is in hex, so 0x12 shows as 0012; the four digits before the colon must not
  // depend on the leading directories.
  EXPECT_STREQ(a + 4, ":0012");
  EXPECT_STREQ(c + 4, ":0013");
}

TEST_F(FakePlatformTest, KeyPromptOnlyWhenInputAndOutputAreTheConsoleAndTheScreenIsDrawn) {
  struct Case {
    bool in, out;
    int waits;
    bool keepScreen;
  } cases[] = {{true, true, 1, false},  {true, false, 0, false}, {false, true, 0, false},
               {false, false, 0, false}, {true, true, 0, true}};
  for (const Case& c : cases) {
    fake.stdinConsole = c.in;
    fake.stdoutConsole = c.out;
    fake.keyWaits = 0;
    RunOptions options;
    options.console.keepScreen = c.keepScreen;  // the report scrolls as any command's
    restart(options);
    EXPECT_EQ(runEndsWith([] { failRun(6); }), 6);
    EXPECT_EQ(fake.keyWaits, c.waits) << c.in << c.out << c.keepScreen;
  }
}

TEST_F(FakePlatformTest, EnglishReasonIsOnTheScreenBeforeTheKeyIsAwaited) {
  // Standard error is the terminal of the screen, which holds it back.
  fake.stdinConsole = fake.stdoutConsole = fake.holdsMessages = true;
  fake.files["/data/KORVANEX.WRT"] = "1\r\n1E39\r\n";
  restart();
  EXPECT_EQ(runEndsWith([this] { run().run(); }), 6);
  EXPECT_EQ(fake.keyWaits, 1);
  // The line after the message line, wrapped at 80 columns as any text.
  const std::string reason =
      "korvanex: KORVANEX.WRT:2: '1E39' is beyond the range of a single-precision numbe\nr";
  EXPECT_THAT(fake.screenAtKeyWait,
              ::testing::MatchesRegex(".*" + kLocationPattern + "\n" + reason +
                                      "\n\nBeliebige Taste zum Fortsetzen dr.*"));
  // Said once, on the screen: nothing is left for the end.
  EXPECT_EQ(fake.stderrBytes, "");
}

TEST_F(FakePlatformTest, NormalEndShowsNoPromptEvenOnTheConsole) {
  fake.stdinConsole = fake.stdoutConsole = true;
  restart();
  EXPECT_EQ(runEndsWith([this] { run().end(); }), 0);
  EXPECT_EQ(fake.keyWaits, 0);
  EXPECT_TRUE(fake.restored);
}

TEST_F(FakePlatformTest, BreakWritesBehindTheLastTextAndEndsWith130) {
  // Polls 1 and 2 return and the third ends the run, so the loop never reaches its other seven
  // rounds.
  fake.keysAtTake[3].breakRequest = true;
  printText(console(), "Arithmetisches Mittel:");
  EXPECT_EQ(runEndsWith([this] {
              for (int i = 0; i < 10; ++i) run().poll();
            }),
            130);
  EXPECT_EQ(fake.stdoutBytes, "Arithmetisches Mittel:*Unterbrochen*");
  EXPECT_EQ(fake.keyTakes, 3);
  EXPECT_GE(fake.keyDiscards, 1);
}

TEST_F(FakePlatformTest, PauseHoldsUntilAKeyAndABreakOnlyEndsThePause) {
  struct Case {
    const char* name;
    KeyRequests release;
  } cases[] = {{"other key", {false, false, false, true}},
               {"break", {true, false, false, false}}};
  for (const Case& c : cases) {
    restart();
    // Key requests are looked up by the number of the take, so each case must count from 0 again
    // and drop the previous case's keys.
    fake.keyTakes = 0;
    fake.keysAtTake.clear();
    fake.keysAtTake[2].pauseRequest = true;
    fake.keysAtTake[6] = c.release;
    EXPECT_EQ(runEndsWith([this] {
                for (int i = 0; i < 5; ++i) run().poll();
              }),
              -1)
        << c.name;
    // Poll 2 paused; takes 3 to 6 waited; polls 3 to 5 made takes 7 to 9.
    EXPECT_EQ(fake.keyTakes, 9) << c.name;
  }
}

TEST_F(FakePlatformTest, ErrorWhileClosingAfterANormalEndIsAFailedRun) {
  // The status of an ending is that of its first error; a normal end that
  // meets one is not a success.
  EXPECT_EQ(runEndsWith([] { failRun(61); }), 61);
  restart();
  fake.stdoutBytes.clear();
  EXPECT_EQ(runEndsWith([this] { run().breakOff(); }), 130);
}

TEST_F(FakePlatformTest, StartupFailureHasNoLocationAndStatus7) {
  EXPECT_EQ(runEndsWith([this] { failStartup(fake); }), 7);
  EXPECT_EQ(fake.stdoutBytes, "\r\nSpeicherkapazit\x84t reicht nicht aus\r\n");
  EXPECT_EQ(fake.keyWaits, 0);
}

// A failed allocation in the run is error 7 with the place in the source;
// before the run exists (the command line, the working directory) the
// entry point takes it as the start-up failure.
TEST_F(FakePlatformTest, FailedAllocationInTheRunIsError7) {
  // Calls the installed handler directly, as operator new does when memory runs out; with none
  // installed this would call a null pointer.
  EXPECT_EQ(runEndsWith([] { std::get_new_handler()(); }), 7);
  EXPECT_THAT(fake.stdoutBytes,
              ::testing::MatchesRegex("\r\nSpeicherkapazit\x84t reicht nicht aus in Zeile .* an "
                                      "Adresse " + kLocationPattern + "\r\n"));
}

}  // namespace
}  // namespace korvanex
