#include "files/binary64_values.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvanex
