#include "files/binary64_values.h"

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/files/reading_outcome.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

using namespace std::string_view_literals;

// The kinds of examineLine, with the binary64 value and its own "too
// small": a number other than 0 that rounds to 0 in binary64.
TEST(ExamineLineBinary64, KindsAndValues) {
  struct Case {
    std::string_view line;
    LineKind kind;
    double value;  // compared by bit pattern
  };
  const Case cases[] = {
      {"0.1", LineKind::kPlain, 0.1},
      {"  -2.5  ", LineKind::kPlain, -2.5},
      {"1E-50", LineKind::kPlain, 1e-50},  // too small for a Single only
      {"4.9406564584124654E-324", LineKind::kPlain, 0x1p-1074},
      {"1E-400", LineKind::kTooSmall, 0.0},
      {"-1E-400", LineKind::kTooSmall, -0.0},
      {"0E-400", LineKind::kPlain, 0.0},
      {"0.000", LineKind::kPlain, 0.0},
      {"&H0", LineKind::kPlain, 0.0},
      {"&HFFFF", LineKind::kPlain, -1.0},
      {"1 2 3.4 5", LineKind::kSpacedDigits, 123.45},
      {"0.1x", LineKind::kTrailingText, 0.1},
      {"1,5", LineKind::kTrailingText, 1.0},
      {"Wert", LineKind::kNoDigits, 0.0},
      {"", LineKind::kEmpty, 0.0},
      {"3\0" "abc"sv, LineKind::kPlain, 3.0},  // a NUL ends the text
      {"16777217", LineKind::kPlain, 16777217.0},
  };
  for (const Case& c : cases) {
    const LineReading r = examineLineBinary64(c.line, DecimalComma::kEndsNumber);
    EXPECT_EQ(r.kind, c.kind) << c.line;
    EXPECT_EQ(std::bit_cast<uint64_t>(r.value), std::bit_cast<uint64_t>(c.value)) << c.line;
  }
  EXPECT_EQ(examineLineBinary64("23,5", DecimalComma::kBetweenDigits).value, 23.5);
}

// What one form of the reading tells over the bytes: the values bit for
// bit, the counts, the lines read and left out, the findings, the polls and
// the block reads in their order, and the fault with its line, text and
// step.
ReadingOutcome binary64Outcome(FakePlatform& fake, Run& run, std::string_view bytes,
                               const ValueSelection& selection, ReaderForm form) {
  using reading_outcome::watch;
  Binary64Values read;
  uint64_t held = 0;
  ReadingOutcome out = outcomeOf(fake, run, bytes, [&](reading_outcome::Log& polls) {
    readBinary64Values(run.channels, 1, selection, DecimalComma::kEndsNumber,
                       {watch.line, watch.text, watch.step}, held, polls, polls, read, form);
  });
  for (const double x : read.values.values()) {
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    out.values.push_back(static_cast<uint32_t>(bits));
    out.values.push_back(static_cast<uint32_t>(bits >> 32));
  }
  for (const uint64_t n : {held, read.nonZeroCount, read.positiveCount,
                           static_cast<uint64_t>(read.selected.linesRead),
                           static_cast<uint64_t>(read.selected.leftOut)}) {
    out.totals.push_back(static_cast<uint32_t>(n));
  }
  return out;
}

class Binary64ValuesTest : public FakePlatformTest {};

// The fast form against the literal one over random files of the bytes
// that make lines, numbers, findings and faults (line ends of every kind,
// NULs, Ctrl-Z, long lines across blocks, numbers beyond the range), with
// a header and lines left out or without.
TEST_F(Binary64ValuesTest, FastFormTellsWhatTheLiteralOneTells) {
  std::mt19937 rng(34);
  const std::string_view pieces[] = {
      "1", "0", "9", ".", "-", "+", "5", " ", "\t", "\r", "\n", "\r\n", "\r\n", "\r\n",
      "\n\r", std::string_view("\0", 1), "x", ",", "1E-400", "2.5", "-0.125", "4.9e-324",
      "\r\n  -123456.78901234567890123e-5  \r\n", "3E2", "E", "\x1a", "&H", "F", "1E400", "1e308", "1.7976931348623157E308",
      "\xef\xbb\xbf"};
  size_t values = 0;
  int faults = 0;
  for (int file = 0; file < 400; ++file) {
    std::string bytes;
    const int n = static_cast<int>(rng() % (file % 10 == 0 ? 40000 : 300));
    // The pieces after the first 23 end the data, the run or a line's
    // number: now and then in a short file, never in a long one.
    for (int i = 0; i < n; ++i) {
      const bool rare = n < 300 && rng() % 16 == 0;
      bytes += pieces[rng() % (rare ? std::size(pieces) : 23)];
    }
    if (file % 7 == 0) bytes += std::string(rng() % 40000, '7') + "\r\n";
    ValueSelection selection;
    selection.header = file % 3 == 1;
    selection.skipInvalid = file % 4 == 2;
    const ReadingOutcome literal =
        binary64Outcome(fake, run(), bytes, selection, ReaderForm::kLiteral);
    const ReadingOutcome fast = binary64Outcome(fake, run(), bytes, selection, ReaderForm::kFast);
    ASSERT_EQ(firstDifference(literal, fast), "") << "file " << file;
    values += literal.values.size() / 2;
    faults += literal.error != 0;
  }
  // Most files are read to their end, and many values in all.
  EXPECT_LT(faults, 200);
  EXPECT_GT(values, 100000u);
}

}  // namespace
}  // namespace korvanex
