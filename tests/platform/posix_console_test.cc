// The bytes the POSIX console sends to a terminal and the keys it reads back,
// without a terminal: the code page 437 table, the escape sequences of the
// console calls and the decoding of typed keys into requests.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/posix_terminal.h"

namespace korvanex {
namespace {

std::string cells(std::string_view bytes, Charset charset) {
  std::string out;
  for (char c : bytes) appendCell(out, static_cast<uint8_t>(c), charset);
  return out;
}

std::string streamed(std::string_view bytes, Charset charset) {
  std::string out;
  for (char c : bytes) appendStreamed(out, static_cast<uint8_t>(c), charset);
  return out;
}

TEST(Cp437Test, KnownCharacters) {
  struct Case {
    uint8_t byte;
    char32_t unicode;
  };
  const Case cases[] = {
      {0x00, U' '},     {0x01, U'\u263A'}, {0x0D, U'\u266A'}, {0x1B, U'\u2190'},
      {0x41, U'A'},     {0x7F, U'\u2302'}, {0x81, U'\u00FC'}, {0x84, U'\u00E4'},
      {0x94, U'\u00F6'}, {0x9A, U'\u00DC'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'},
      {0xC4, U'\u2500'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
      {0xFB, U'\u221A'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(cp437Unicode(c.byte)), static_cast<uint32_t>(c.unicode))
        << "byte 0x" << std::hex << int{c.byte};
  }
}

// A slip in the table shows as a character that two bytes share.
TEST(Cp437Test, EveryByteButZeroHasACharacterOfItsOwn) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    EXPECT_TRUE(seen.insert(cp437Unicode(static_cast<uint8_t>(b))).second)
        << "byte 0x" << std::hex << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(cp437Unicode(static_cast<uint8_t>(b)), char32_t(b));
    }
  }
}

// A cell never sends a control byte to the terminal (a stray ESC would start
// an escape sequence) and takes one character in either character set.
TEST(Cp437Test, EveryByteBecomesOneVisibleCell) {
  for (int b = 0; b < 256; ++b) {
    const std::string ascii = cells(std::string(1, static_cast<char>(b)), Charset::kAscii);
    ASSERT_EQ(ascii.size(), 1u) << b;
    EXPECT_TRUE(ascii[0] >= 0x20 && ascii[0] < 0x7F) << b;
    const std::string utf8 = cells(std::string(1, static_cast<char>(b)), Charset::kUtf8);
    size_t starts = 0;
    for (char c : utf8) {
      const auto u = static_cast<uint8_t>(c);
      EXPECT_FALSE(u < 0x20 || u == 0x7F) << b;
      if ((u & 0xC0) != 0x80) ++starts;
    }
    EXPECT_EQ(starts, 1u) << b;
  }
}

TEST(Cp437Test, GermanMessagesReadRight) {
  EXPECT_EQ(cells("\x9A" "berlauf", Charset::kUtf8), "Überlauf");
  EXPECT_EQ(cells("\x9A" "berlauf", Charset::kAscii), "Uberlauf");
  EXPECT_EQ(cells("Index au\xE1" "erhalb, dr\x81" "cken, ge\x94" "ffnet, Ger\x84t",
                  Charset::kUtf8),
            "Index außerhalb, drücken, geöffnet, Gerät");
  EXPECT_EQ(cells("au\xE1" "er dr\x81" "cken ge\x94" "ffnet Ger\x84t", Charset::kAscii),
            "auser drucken geoffnet Gerat");
}

TEST(Cp437Test, StreamedLinesKeepTheirLineEnds) {
  EXPECT_EQ(streamed("\r\n\x9A\t\r\n", Charset::kUtf8), "\r\nÜ\t\r\n");
  EXPECT_EQ(streamed("\x9A\r\n", Charset::kAscii), "U\r\n");
}

TEST(Cp437Test, GermanLettersSpelledInAscii) {
  const std::string letters = "\x84\x8E\x94\x99\x81\x9A\xE1";
  std::string spelled;
  for (const char c : letters) spelled += spelledOut(static_cast<uint8_t>(c));
  EXPECT_EQ(spelled, "aeAeoeOeueUess");
  for (const uint8_t other : {uint8_t{'a'}, uint8_t{0x80}, uint8_t{0xC4}, uint8_t{0xDB}}) {
    EXPECT_EQ(spelledOut(other), nullptr) << int{other};
  }
}

TEST(Cp437Test, Utf8TextBecomesCodePage437) {
  struct Case {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"KORVANEX.WRT", "KORVANEX.WRT"},
      {"Gr\u00F6\u00DFe \u00DCberlauf", "Gr\x94\xE1" "e \x9A" "berlauf"},
      {"\u2500\u2588", "\xC4\xDB"},  // line and block characters
      {"\u20AC \U0001F600", "? ?"},    // characters code page 437 has not
      {"a\xFF" "b\xC3", "a?b?"},      // bytes that are no UTF-8
      {"\xE2\x82", "??"},             // a sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(cp437FromUtf8(c.utf8), c.cp437) << c.utf8;
  // Every character of code page 437 above 0x7F comes back as its byte.
  for (int b = 0x80; b < 0x100; ++b) {
    std::string utf8;
    appendCell(utf8, static_cast<uint8_t>(b), Charset::kUtf8);
    EXPECT_EQ(cp437FromUtf8(utf8), std::string(1, static_cast<char>(b))) << b;
  }
}

TEST(CharsetTest, FirstLocaleVariableThatIsSetDecides) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    Charset expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, Charset::kAscii},
      {nullptr, nullptr, "de_DE.UTF-8", Charset::kUtf8},
      {"", "", "C.utf8", Charset::kUtf8},
      {nullptr, "en_US.Utf-8", "C", Charset::kUtf8},
      {"C", nullptr, "de_DE.UTF-8", Charset::kAscii},
      {"POSIX", "de_DE.UTF-8", nullptr, Charset::kAscii},
      {nullptr, nullptr, "de_DE.ISO-8859-1", Charset::kAscii},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(charsetOfLocale(c.lcAll, c.lcCtype, c.lang), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

class TerminalScreenTest : public ::testing::Test {
 protected:
  // The bytes the calls since the last take appended.
  std::string take() {
    std::string bytes = screen.pending();
    screen.pending().clear();
    return bytes;
  }
  void put(int line, int column, std::string_view text) {
    screen.putText(line, column, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }

  TerminalScreen screen{80, 25, Charset::kUtf8};
};

TEST_F(TerminalScreenTest, BeginsWithDefaultColoursAndAutowrapOff) {
  screen.begin();
  EXPECT_EQ(take(), "\x1b[0m\x1b[?7l");
}

// Text that goes on where the cursor stands needs no placement, so a report
// line goes out as its characters alone.
TEST_F(TerminalScreenTest, PlacesTheCursorOnlyWhereItIsNotAlready) {
  put(3, 1, "Messwerte:");
  put(3, 11, " 4 ");
  screen.moveCursor(3, 14);
  EXPECT_EQ(take(), "\x1b[3;1HMesswerte: 4 ");
  put(4, 1, "x");
  screen.moveCursor(4, 5);
  EXPECT_EQ(take(), "\x1b[4;1Hx\x1b[4;5H");
}

// Without autowrap the terminal's cursor stops in the last column; the
// program's pending wrap puts it there too, so nothing is sent.
TEST_F(TerminalScreenTest, TextInTheLastColumnLeavesTheCursorThere) {
  put(2, 75, "\x9A" "bera");
  screen.moveCursor(2, 80);
  EXPECT_EQ(take(), "\x1b[2;75HÜbera");
  put(2, 80, "z");
  EXPECT_EQ(take(), "z");  // the terminal still stands in column 80
}

TEST_F(TerminalScreenTest, ScrollsInsideTheRegionOfThePrintWindow) {
  screen.scrollUp(1, 24);
  EXPECT_EQ(take(), "\x1b[1;24r\x1b[24;1H\x1b" "D");
  put(24, 1, "a");
  screen.scrollUp(1, 24);
  screen.scrollUp(1, 24);
  EXPECT_EQ(take(), "a\x1b[24;1H\x1b" "D\x1b" "D");
  screen.scrollUp(2, 10);
  EXPECT_EQ(take(), "\x1b[2;10r\x1b[10;1H\x1b" "D");
}

TEST_F(TerminalScreenTest, BlanksWholeLines) {
  screen.blankLines(24, 26);  // the console has 25 lines
  EXPECT_EQ(take(), "\x1b[24;1H\x1b[2K\x1b[25;1H\x1b[2K");
}

// After a stop the terminal scrolls the whole screen again and its cursor
// may stand anywhere: the next scroll sets the region again, the next text
// places the cursor, and taking the terminal back puts autowrap off and the
// cursor where the run left it.
TEST_F(TerminalScreenTest, AfterAStopTheRegionAndTheCursorAreSetAgain) {
  screen.scrollUp(1, 24);
  put(24, 1, "a");
  take();
  screen.resume();
  put(24, 2, "b");
  screen.scrollUp(1, 24);
  EXPECT_EQ(take(), "\x1b[24;2Hb\x1b[1;24r\x1b[24;1H\x1b" "D");
  char bytes[32];
  const size_t n = terminalRetakeBytes(9, 39, bytes);
  EXPECT_EQ(std::string(bytes, n), "\x1b[0m\x1b[?7l\x1b[9;39H");
}

TEST_F(TerminalScreenTest, EndsWithTheTerminalsDefaultsAndTheCursorWhereTheRunLeftIt) {
  screen.scrollUp(1, 24);
  screen.moveCursor(24, 15);
  take();
  screen.end();
  EXPECT_EQ(take(), "\x1b[r\x1b[?7h\x1b[24;15H");
  char bytes[32];
  const size_t n = terminalRestoreBytes(7, 1, bytes);
  EXPECT_EQ(std::string(bytes, n), "\x1b[r\x1b[?7h\x1b[7;1H");
}

KeyRequests keys(bool breakRequest, bool pauseRequest, bool printerToggle, bool otherKey,
                 bool suspendRequest = false) {
  KeyRequests r;
  r.breakRequest = breakRequest;
  r.pauseRequest = pauseRequest;
  r.printerToggle = printerToggle;
  r.otherKey = otherKey;
  r.suspendRequest = suspendRequest;
  return r;
}

TEST(KeyDecoderTest, KeysBecomeRequestsAndAPauseWaitsForTheKeysAfterIt) {
  struct Case {
    const char* typed;
    std::vector<KeyRequests> takes;  // until the decoder is empty
  };
  const Case cases[] = {
      {"\x03", {keys(true, false, false, false)}},
      {"ab\x1b[A", {keys(false, false, false, true)}},
      {"\x13", {keys(false, true, false, false)}},
      // The key that ends the pause must not be taken with the pause.
      {"\x13x", {keys(false, true, false, false), keys(false, false, false, true)}},
      {"x\x13\x03", {keys(false, true, false, true), keys(true, false, false, false)}},
      {"\x13\x13q",
       {keys(false, true, false, false), keys(false, true, false, false),
        keys(false, false, false, true)}},
      // Two printer toggles must not cancel out within one take.
      {"\x10\x10", {keys(false, false, true, false), keys(false, false, true, false)}},
      {"\x10" "a\x03", {keys(true, false, true, true)}},
      // The keys after Ctrl+Z were typed after the program went on.
      {"a\x1a\x03",
       {keys(false, false, false, true, true), keys(true, false, false, false)}},
      {"\x13\x1a", {keys(false, true, false, false), keys(false, false, false, false, true)}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.add(reinterpret_cast<const uint8_t*>(c.typed), std::strlen(c.typed));
    for (size_t i = 0; i < c.takes.size(); ++i) {
      ASSERT_FALSE(decoder.empty()) << c.typed << " take " << i;
      const KeyRequests got = decoder.take();
      const KeyRequests& want = c.takes[i];
      EXPECT_EQ(got.breakRequest, want.breakRequest) << "take " << i;
      EXPECT_EQ(got.pauseRequest, want.pauseRequest) << "take " << i;
      EXPECT_EQ(got.printerToggle, want.printerToggle) << "take " << i;
      EXPECT_EQ(got.otherKey, want.otherKey) << "take " << i;
      EXPECT_EQ(got.suspendRequest, want.suspendRequest) << "take " << i;
    }
    EXPECT_TRUE(decoder.empty());
  }
}

TEST(KeyDecoderTest, ClearDropsWaitingKeysAndLaterKeysStillCount) {
  KeyDecoder decoder;
  decoder.add(reinterpret_cast<const uint8_t*>("\x13" "ab"), 3);
  decoder.take();
  decoder.clear();
  EXPECT_TRUE(decoder.empty());
  decoder.add(reinterpret_cast<const uint8_t*>("\x03"), 1);
  EXPECT_TRUE(decoder.take().breakRequest);
}

}  // namespace
}  // namespace korvanex
