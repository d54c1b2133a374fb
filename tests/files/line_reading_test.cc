#include "files/line_reading.h"
#include "files/number_parsing.h"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/channels.h"
#include "files/whole_lines.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

class LineReadingTest : public FakePlatformTest {
 protected:
  // The lines of channel 1 until the end test says the data is over.
  std::vector<std::string> readAll() {
    std::vector<std::string> lines;
    while (channels().atEndOfFile(1) == 0) {
      lines.emplace_back();
      readLine(channels(), 1, lines.back());
    }
    return lines;
  }

  // Every line of the file, read the way the values file is: until the end
  // test says the data is over; then again from the bytes the channel kept,
  // which must give the same lines.
  std::vector<std::string> linesOf(std::string_view content) {
    fake.files["/data/KORVANEX.WRT"] = std::string(content);
    channels().open("I", 1, "KORVANEX.WRT");
    channels().keepBytes(1, content.size());
    const std::vector<std::string> lines = readAll();
    EXPECT_TRUE(channels().rewind(1));
    EXPECT_EQ(readAll(), lines) << "read again from the kept bytes";
    channels().close({1});
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST_F(LineReadingTest, LineEnds) {
  struct Case {
    std::string_view content;
    Lines lines;
  };
  const Case cases[] = {
      {"1\r\n2\r\n", {"1", "2"}},
      {"1\n2\n", {"1", "2"}},
      {"1\r2\r", {"1", "2"}},
      {"1\n\r2\n\r", {"1", "2"}},
      {"1\r\n\r\n2", {"1", "", "2"}},
      {"1\n\n2", {"1", "", "2"}},
      {"1\r\r2", {"1", "", "2"}},
      {"1\r\n\r2", {"1", "", "2"}},  // CR LF, then CR alone
      {"1\n\r\n2", {"1", "", "2"}},  // LF CR, then LF alone
      {"last", {"last"}},
      {"\r\n", {""}},
      {"", {}},
      {"12\r\n\x1a" "3", {"12"}},  // nothing behind Ctrl-Z is delivered
      {"\x1a", {}},
      {"1\x1a\r\n2", {"1"}},
      // NUL bytes never reach a line, nor the line-end rules.
      {"1\0\r\0\n\0" "2\0\r\0\n\0"sv, {"1", "2"}},
      {"\0\0"sv, {}},
      // A byte-order mark at the start of the file is passed over.
      {"\xEF\xBB\xBF" "5\r\n6", {"5", "6"}},
      {"\xFF\xFE" "5\0\r\0\n\0"sv, {"5"}},
      {"\xFE\xFF\0" "5\0\r\0\n"sv, {"5"}},
      {"\xEF\xBB\xBF", {}},
      {"5\r\n\xEF\xBB\xBF" "6", {"5", "\xEF\xBB\xBF" "6"}},  // only at the start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linesOf(c.content), c.lines) << testing::PrintToString(std::string(c.content));
  }
}

TEST_F(LineReadingTest, ValuesOfABomFileReadLikeASCII) {
  const Lines lines = linesOf("\xFF\xFE" "1\0.\0" "5\0\r\0\n\0" "2\0\r\0\n\0"sv);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(parseNumber(lines[0]), 1.5);
  EXPECT_EQ(parseNumber(lines[1]), 2);
}

TEST_F(LineReadingTest, LongLinesAcrossBlocksAndTheLengthLimit) {
  const std::string edge(32766, '7');
  EXPECT_EQ(linesOf(edge + "\r\n" + std::string(600, '8')),
            (Lines{edge, std::string(600, '8')}));
  fake.files["/data/KORVANEX.WRT"] = edge + "7";
  channels().open("I", 1, "KORVANEX.WRT");
  std::string line;
  EXPECT_EQ(runEndsWith([&] { readLine(channels(), 1, line); }), 5);
}

// NUL bytes are not kept, but count toward the line they stand in; after a
// line's end they belong to the next line, between CR and LF to none.
TEST_F(LineReadingTest, NulBytesCountTowardTheLineLength) {
  const auto nuls = [](size_t n) { return std::string(n, '\0'); };
  const std::string third(10922, '3');  // with twice as many NULs: 32,766
  std::string mixed;
  for (char digit : third) mixed.append({'\0', digit, '\0'});
  // Three lines of 20,000 digits: the next line starts 60,003 bytes in,
  // and its NULs run across the end of the first block.
  const std::string lead = [] {
    std::string s;
    for (int i = 0; i < 3; ++i) s += std::string(20000, '1') + "\n";
    return s;
  }();
  const Lines leadLines(3, std::string(20000, '1'));
  const auto withLead = [&](Lines more) {
    Lines all = leadLines;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  // Text as UTF-16 (little-endian, with its byte-order mark) writes it.
  const auto utf16 = [](const std::string& text) {
    std::string s = "\xFF\xFE";
    for (char ch : text) s.append({ch, '\0'});
    return s;
  };
  struct Case {
    std::string content;
    Lines lines;  // read to the end, or
    int error;    // the run ends with this error
  };
  const Case cases[] = {
      {mixed + "\r\n9", {third, "9"}, 0},
      {mixed + "3", {}, 5},
      {"\0"s + mixed + "\n", {}, 5},
      {"1\0\0" "2.\0" "5\0\r\n"s, {"12.5"}, 0},
      {nuls(32765) + "7\r\n", {"7"}, 0},
      {nuls(32766) + "7\r\n", {}, 5},
      {lead + nuls(32765) + "7", withLead({"7"}), 0},
      {lead + nuls(32766) + "7", {}, 5},
      // NULs at the end of the last line count; after it they make no line
      // unless they are too many for one.
      {"7" + nuls(32765), {"7"}, 0},
      {"7" + nuls(32766), {}, 5},
      {"7\n" + nuls(32766), {"7"}, 0},
      {"7\n" + nuls(32767), {}, 5},
      {nuls(40000), {}, 5},
      {"7\r" + nuls(32765) + "8", {"7", "8"}, 0},
      {"7\r" + nuls(32766) + "8", {}, 5},
      {std::string(32766, '7') + "\r" + nuls(100) + "\n8", {std::string(32766, '7'), "8"}, 0},
      // A UTF-16 line: a NUL behind each character and the one behind the
      // LF before it.
      {utf16("1\r\n" + std::string(16382, '7') + "\r\n"), {"1", std::string(16382, '7')}, 0},
      {utf16("1\r\n" + std::string(16383, '7') + "\r\n"), {}, 5},
  };
  for (const Case& c : cases) {
    restart();
    Lines lines;
    const int status = runEndsWith([&] { lines = linesOf(c.content); });
    const std::string shown = testing::PrintToString(c.content.substr(0, 40)) + " (" +
                              std::to_string(c.content.size()) + " bytes)";
    if (c.error == 0) {
      EXPECT_EQ(status, -1) << shown;
      EXPECT_EQ(lines, c.lines) << shown;
    } else {
      EXPECT_EQ(status, c.error) << shown;
    }
  }
}

// A file of NUL-padded lines (64 blocks): the run's keyboard poll is
// called from the second megabyte on, once before every block, and a break
// there ends the run at once.
TEST_F(LineReadingTest, ABreakEndsALongRead) {
  std::string content;
  while (content.size() < 64 * kInputBlock) content += std::string(32000, '\0') + "1\r\n";
  fake.files["/data/KORVANEX.WRT"] = content;
  const auto skipAll = [this] {
    channels().open("I", 1, "KORVANEX.WRT");
    while (channels().atEndOfFile(1) == 0) skipLine(channels(), 1);
    channels().close({1});
    channels().releaseInputFiles();
  };
  EXPECT_EQ(runEndsWith(skipAll), -1);
  // 64 full blocks, the rest, and the read that finds the end.
  EXPECT_EQ(fake.keyTakes, 66 - static_cast<long>(kQuietBlocks));

  restart();
  fake.bytesRead = 0;
  fake.keysAtTake[fake.keyTakes + 1].breakRequest = true;
  EXPECT_EQ(runEndsWith(skipAll), 130);
  EXPECT_EQ(fake.bytesRead, kQuietBlocks * kInputBlock);
  EXPECT_THAT(fake.stdoutBytes, testing::HasSubstr("*Unterbrochen*"));
  EXPECT_EQ(fake.openHandles(), 0);

  // A file that takes no more reads than that, the one that finds its end
  // included, is read without a poll.
  restart();
  const long before = fake.keyTakes;
  fake.files["/data/KORVANEX.WRT"] = content.substr(0, (kQuietBlocks - 1) * kInputBlock);
  EXPECT_EQ(runEndsWith(skipAll), -1);
  EXPECT_EQ(fake.keyTakes, before);
}

// A rewound channel hands out the blocks it kept as a fresh reading would
// receive them, the poll before each included, without reading the file
// again. A file longer than it keeps is not rewound: whether it was thought
// short (and the blocks are let go on the way) or known to be long.
TEST_F(LineReadingTest, ARewoundChannelReadsItsKeptBlocksAgain) {
  std::string kept = "\xEF\xBB\xBF";
  while (kept.size() < 20 * kInputBlock) kept += std::string(3000, ' ') + "2\r\n";
  std::string tooLong;
  while (tooLong.size() <= kKeptBytes) tooLong += std::string(3000, ' ') + "2\r\n";
  struct Case {
    const std::string* content;
    size_t expected;  // what the file is thought to hold
    bool rewinds;
  };
  for (const Case c : {Case{&kept, kept.size(), true}, Case{&kept, 0, true},
                       Case{&tooLong, 0, false}, Case{&tooLong, tooLong.size(), false}}) {
    restart();
    fake.files["/data/KORVANEX.WRT"] = *c.content;
    channels().open("I", 1, "KORVANEX.WRT");
    channels().keepBytes(1, c.expected);
    const long pollsBefore = fake.keyTakes;
    const std::vector<std::string> lines = readAll();
    const long polls = fake.keyTakes - pollsBefore;
    const size_t bytesRead = fake.bytesRead;
    EXPECT_EQ(channels().rewind(1), c.rewinds) << c.expected;
    if (c.rewinds) {
      EXPECT_EQ(readAll(), lines);
      EXPECT_EQ(fake.keyTakes - pollsBefore, 2 * polls);
      EXPECT_EQ(fake.bytesRead, bytesRead);
    }
    channels().close({1});
  }
}

// Lines taken many at a time end where taking them one by one ends them:
// random files of digits, blanks and every kind of line end, with NULs,
// Ctrl-Zs and lines beyond the limit now and then, each read on two
// channels, one by skipWholeLines with a random most, the other by
// peekWholeLine and takeWholeLine, and both on by skipLine past the lines
// neither takes whole; where the look for a short line finds one, it is
// the line the scan finds. Every other file has line ends and NULs
// seldom enough for long stretches to be counted at once.
TEST_F(LineReadingTest, WholeLinesAtOnceAsOneByOne) {
  std::mt19937 rng(24);
  static constexpr char kBytes[] = "7777777777....    \r\n\r\n\r\n";
  static constexpr char kFewerEnds[] = "7777777777777777777777....    \r\n\r\n";
  std::uniform_int_distribution<size_t> pick(0, sizeof kBytes - 2);
  std::uniform_int_distribution<size_t> pickFewer(0, sizeof kFewerEnds - 2);
  std::uniform_int_distribution<int> upTo(0, 99);
  long shortLines = 0;
  for (int n = 0; n < 400; ++n) {
    restart();
    std::string content;
    const bool fewer = n % 2 == 1;
    while (content.size() < static_cast<size_t>(n % 3 == 0 ? 3 * kInputBlock : 2000)) {
      const int what = fewer ? upTo(rng) * 10 + upTo(rng) / 10 : upTo(rng);
      if (what == 0) content += '\0';
      if (what == 1 && n % 5 == 0) content += '\x1a';
      if (what == 2 && n % 7 == 0) content += std::string(kLongestLine + upTo(rng) - 50, '5');
      content += fewer ? kFewerEnds[pickFewer(rng)] : kBytes[pick(rng)];
    }
    fake.files["/data/KORVANEX.WRT"] = content;
    channels().open("I", 1, "KORVANEX.WRT");
    channels().open("I", 2, "KORVANEX.WRT");
    Channel& many = channels().input(1);
    Channel& single = channels().input(2);
    for (;;) {
      const uint32_t most = static_cast<uint32_t>(fewer ? upTo(rng) * 3 : upTo(rng) % 40);
      const uint32_t taken = skipWholeLines(many, most);
      uint32_t expected = 0;
      for (WholeLine whole; expected < most && peekWholeLine(single, &whole); ++expected) {
        // Where the look for a short line finds one, it is the line the
        // scan finds.
        if (WholeLine line, scanned; peekShortLine(single, &line)) {
          ASSERT_TRUE(scanWholeLine(single, &scanned)) << n;
          ASSERT_EQ(line.text.data(), scanned.text.data()) << n;
          ASSERT_EQ(line.text.size(), scanned.text.size()) << n;
          ASSERT_EQ(line.next, scanned.next) << n;
          ASSERT_EQ(line.readable, scanned.readable) << n;
          ++shortLines;
        }
        takeWholeLine(single, whole);
      }
      // And only where the scan finds a line.
      if (WholeLine line; expected < most && !scanWholeLine(single, &line)) {
        ASSERT_FALSE(peekShortLine(single, &line)) << n;
      }
      ASSERT_EQ(taken, expected) << n;
      ASSERT_EQ(many.position, single.position) << n;
      if (taken == most && most != 0) continue;
      const int16_t end = channels().atEndOfFile(1);
      ASSERT_EQ(channels().atEndOfFile(2), end);
      if (end != 0) break;
      const int error = runEndsWith([&] { skipLine(channels(), 1); });
      ASSERT_EQ(runEndsWith([&] { skipLine(channels(), 2); }), error);
      if (error != -1) break;
      ASSERT_EQ(many.position, single.position) << n;
    }
  }
#if defined(__SSE2__)
  EXPECT_GT(shortLines, 0);  // (elsewhere the scan alone finds them)
#endif
}

TEST_F(LineReadingTest, Faults) {
  std::string line = "old";
  fake.files["/data/KORVANEX.WRT"] = "\x1a";
  channels().open("I", 1, "KORVANEX.WRT");
  EXPECT_EQ(runEndsWith([&] { readLine(channels(), 1, line); }), 62);  // only a Ctrl-Z: no data
  EXPECT_EQ(line, "old");
  for (int number : {0, 1, 256}) {
    restart();
    EXPECT_EQ(runEndsWith([&] { readLine(channels(), number, line); }), 52) << number;
  }
  restart();
  channels().open("O", 2, "KORVANEX.ARI");
  EXPECT_EQ(runEndsWith([&] { readLine(channels(), 2, line); }), 62);

  struct Refusal {
    FileFault fault;
    int error;
  };
  for (const Refusal r : {Refusal{FileFault::kLockConflict, 70}, Refusal{FileFault::kAccessDenied, 75},
                          Refusal{FileFault::kDeviceFault, 57}, Refusal{FileFault::kNotReady, 71},
                          Refusal{FileFault::kBadMedium, 72}}) {
    restart();
    fake.faults[{FakePlatform::FakeCall::kRead, "/data/KORVANEX.WRT"}] = r.fault;
    channels().open("I", 1, "KORVANEX.WRT");
    EXPECT_EQ(runEndsWith([&] { readLine(channels(), 1, line); }), r.error);
    EXPECT_EQ(fake.openHandles(), 0);  // closed at the end of the run
  }
}

}  // namespace
}  // namespace korvanex
