// The fast form of the reading of the values against its literal twin: over
// the same bytes both give the same values bit for bit, counts, sums,
// findings, polls in the same order, and the same fault at the same line;
// and both forms of the count of the lines the same count, polls and fault.
#include "files/value_reader.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "tests/files/reading_outcome.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

class ValueReaderTest : public FakePlatformTest {
 protected:
  // Both forms over the bytes; the literal outcome, for the test to look at.
  ReadingOutcome expectSameReading(std::string_view bytes,
                                   DecimalComma comma = DecimalComma::kEndsNumber,
                                   int16_t upper = 16383) {
    const ReadingOutcome literal =
        readingOutcome(fake, run(), bytes, ReaderForm::kLiteral, comma, upper);
    const ReadingOutcome fast = readingOutcome(fake, run(), bytes, ReaderForm::kFast, comma, upper);
    EXPECT_EQ(firstDifference(literal, fast), "")
        << "literal against fast over " << shown(bytes) << ", array to " << upper;
    expectSameCount(bytes);
    return literal;
  }

  // Both forms of the count of the lines over the bytes; the literal
  // outcome.
  ReadingOutcome expectSameCount(std::string_view bytes) {
    const ReadingOutcome literal = countingOutcome(fake, run(), bytes, ReaderForm::kLiteral);
    const ReadingOutcome fast = countingOutcome(fake, run(), bytes, ReaderForm::kFast);
    EXPECT_EQ(firstDifference(literal, fast), "")
        << "the count, literal against fast over " << shown(bytes);
    return literal;
  }

  static std::string shown(std::string_view bytes) {
    std::string s;
    for (const char c : bytes.substr(0, 200)) {
      const auto u = static_cast<unsigned char>(c);
      if (u >= 32 && u < 127) {
        s += c;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", u);
        s += hex;
      }
    }
    if (bytes.size() > 200) s += "... (" + std::to_string(bytes.size()) + " bytes)";
    return "'" + s + "'";
  }
};

// The line ends, the bytes that are no part of a line, the findings and the
// faults, each with what the literal form gives: the error and the line it
// ends at, and how many values were taken.
TEST_F(ValueReaderTest, HardFormsAsTheLiteralReading) {
  struct Case {
    std::string_view bytes;
    int error;
    long line;
    size_t values;
  };
  const std::string longLine = std::string(32767, '1') + "\r\n";
  const std::string longestLine = std::string(32765, ' ') + "7\r\n2\r\n";
  const std::string longPlain = std::string(250, '0') + "1.5\r\n2\r\n";
  // The faults of the sums where the lines are plain, as the fast form
  // takes them many at a time.
  const std::string big = "3" + std::string(38, '0') + "\r\n";
  const std::string sumBeyond = big + "-1\r\n" + big + "2\r\n";
  const std::string positiveSumBeyond = big + "-" + big + big + "2\r\n";
  const std::string reciprocalBeyond = "1\r\n0." + std::string(39, '0') + "1\r\n";
  const Case cases[] = {
      {"1\r\n2\r\n", 0, 2, 2},
      {"1\n2\n", 0, 2, 2},
      {"1\r2\r", 0, 2, 2},  // lone CR
      {"1\n\r2\n\r", 0, 2, 2},
      {"1\r\n\r2\n\r\n3", 0, 5, 5},
      {"1\0\r\0\n\0" "2\0\r\0\n\0"sv, 0, 2, 2},
      {"1\0" "5\r\n\0\0"sv, 0, 1, 1},
      {"\0\0"sv, 0, 0, 0},
      {"12\r\n\x1a" "3\r\n", 0, 1, 1},
      {"1\x1a\r\n2", 0, 1, 1},
      {"\xEF\xBB\xBF" "5\r\n6", 0, 2, 2},
      {"5\r\n\xEF\xBB\xBF" "6\r\n", 0, 2, 2},
      {"\xFF\xFE" "5\0\r\0\n\0" "6\0\r\0\n\0"sv, 0, 2, 2},
      {"\xFE\xFF\0" "5\0\r\0\n\0" "6\0\r\0\n"sv, 0, 2, 2},
      {"", 0, 0, 0},
      {"\r\n\r\n", 0, 2, 2},
      {"Wert\r\n1 2 3\r\n1,5\r\n1E-50\r\n&HFFFF\r\n2.5d-1\r\n1E\r\n-\r\n", 0, 8, 8},
      {" \t-1.25 \t\r\n+.5\r\n-0\r\n007\r\n", 0, 4, 4},
      {longPlain, 0, 2, 2},
      {longestLine, 0, 2, 2},
      // Faults: of the line, of the number, of the sums and of the array.
      {longLine, 5, 1, 0},
      {"1\r\n1.5%\r\n", 13, 2, 1},
      {"1\r\n1E400\r\n", 6, 2, 1},
      {"1\r\n1E39\r\n", 6, 2, 1},
      {"3E38\r\n3E38\r\n", 6, 2, 1},
      {"-3E38\r\n-3E38\r\n", 6, 2, 1},
      {"1\r\n1E-40\r\n", 6, 2, 2},  // its reciprocal
      {sumBeyond, 6, 3, 2},
      {positiveSumBeyond, 6, 3, 3},
      {reciprocalBeyond, 6, 2, 2},
  };
  for (const Case& c : cases) {
    const ReadingOutcome literal = expectSameReading(c.bytes);
    EXPECT_EQ(literal.error, c.error) << shown(c.bytes);
    EXPECT_EQ(literal.line, c.line) << shown(c.bytes);
    EXPECT_EQ(literal.values.size(), c.values) << shown(c.bytes);
  }
  // The comma between digits, and a line beyond the array's end.
  expectSameReading("23,5\r\n1,2,3\r\n1,\r\n,5\r\n1,5E2\r\n", DecimalComma::kBetweenDigits);
  EXPECT_EQ(expectSameReading("1\r\n2\r\n3\r\n4\r\n", DecimalComma::kEndsNumber, 3).error, 9);
}

// Numbers at every landmark of binary32 and beside it, as the shortest
// text that gives them and as the exact midpoints to their neighbours:
// zero, the subnormals and their ends (whose reciprocals overflow), the
// normal range's ends, the powers of two, the end of exact integers and
// the largest finite value (whose upper midpoint overflows when stored).
// Each after a plain line, and all in one file.
TEST_F(ValueReaderTest, NumbersAtTheLandmarksOfSingles) {
  const uint32_t landmarks[] = {0x00000000, 0x00000001, 0x00000002, 0x007FFFFF, 0x00800000,
                                0x00800001, 0x3F800000, 0x3F7FFFFF, 0x3F800001, 0x3DCCCCCD,
                                0x4B7FFFFF, 0x4B800000, 0x4B800001, 0x7F7FFFFE, 0x7F7FFFFF,
                                0x33800000, 0x0DA24260, 0x1F800000, 0x20000000};
  std::string file;
  int faults = 0;
  for (const uint32_t bits : landmarks) {
    for (const bool negative : {false, true}) {
      const float f = std::bit_cast<float>(bits | (negative ? 0x80000000u : 0u));
      const double here = f;
      // Above the largest value, the next power of two stands for the
      // neighbour.
      const float next = std::nextafterf(f, negative ? -INFINITY : INFINITY);
      const double up = std::isinf(next) ? std::copysign(0x1p128, here) : double{next};
      const double down = std::nextafterf(f, negative ? INFINITY : -INFINITY);
      for (const double v : {here, (here + up) / 2, (here + down) / 2,
                             std::nextafter((here + up) / 2, 0.0),
                             std::nextafter((here + up) / 2, up)}) {
        for (const char* form : {"%.17g\r\n", "%.60g\n"}) {
          char text[128];
          std::snprintf(text, sizeof text, form, v);
          file += text;
          faults += expectSameReading("1\r\n"s + text).error != 0;
        }
      }
    }
  }
  EXPECT_GT(faults, 0);
  expectSameReading(file);
}

// Files at the end of the array and beyond it: 16,383 values fill it, the
// 16,384th line is error 9. Lines of every length cross the ends of blocks,
// and a file over a megabyte polls before its blocks.
TEST_F(ValueReaderTest, FullArraysAndLongFiles) {
  std::mt19937 rng(32);
  std::string values;
  for (int i = 0; i < 16383; ++i) {
    values += std::to_string(static_cast<int>(rng() % 20000) - 10000) + "." +
              std::to_string(rng() % 1000) + (i % 3 == 0 ? "\n" : "\r\n");
  }
  EXPECT_EQ(expectSameReading(values).values.size(), 16383u);
  EXPECT_EQ(expectSameReading(values + "5\r\n").error, 9);
  // The count ends at 32,768 lines, however many follow.
  std::string many;
  for (int i = 0; i < 40000; ++i) many += i % 5 == 0 ? "1\n" : "22\r\n";
  EXPECT_EQ(expectSameCount(many).totals, std::vector<uint32_t>{std::bit_cast<uint32_t>(32768.0f)});
  std::string padded;
  for (int i = 0; i < 16383; ++i) {
    padded += std::string(rng() % 120, ' ') + std::to_string(i) + std::string(rng() % 3, '\t') +
              "\r\n";
  }
  const ReadingOutcome literal = expectSameReading(padded);
  EXPECT_GT(padded.size(), size_t{1} << 20);
  EXPECT_NE(std::find(literal.events.begin(), literal.events.end(), "block"),
            literal.events.end());
}

// Random files from the pieces of lines, plain and not: every mixture of
// line ends, NULs, Ctrl-Z, blanks, findings and faults.
TEST_F(ValueReaderTest, RandomFilesAsTheLiteralReading) {
  const std::string_view pieces[] = {
      "1",   "-2.5", "0",  "\r\n", "\n",   "\r",     "\0"sv, " ",  "\t", "E5",  "e-3", ".",
      ",",   "7",    "x",  "&H",   "FF",   "%",      "#",    "+",  "9",  "1E39", "\x1a",
      "3E38", "1E-45", "123456789", "0.00000001", "\xEF\xBB\xBF", "\r\n\r\n", "12345678.12345678"};
  std::mt19937 rng(7);
  for (int file = 0; file < 400; ++file) {
    std::string bytes;
    const int n = static_cast<int>(rng() % (file < 300 ? 60 : 4000));
    for (int i = 0; i < n; ++i) {
      // Mostly plain lines, which the fast form takes many at a time.
      if (rng() % 3 != 0) {
        bytes += std::to_string(static_cast<int>(rng() % 2001) - 1000) + "." +
                 std::to_string(rng() % 100) + "\r\n";
      } else {
        bytes += pieces[rng() % std::size(pieces)];
      }
    }
    const DecimalComma comma = file % 5 == 0 ? DecimalComma::kBetweenDigits
                                             : DecimalComma::kEndsNumber;
    const int16_t upper = static_cast<int16_t>(file % 7 == 0 ? rng() % 200 : 16383);
    expectSameReading(bytes, comma, upper);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace korvanex
