#include "files/line_findings.h"

#include <bit>
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "files/number_parsing.h"
#include "files/plain_numbers.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

using namespace std::string_view_literals;

constexpr DecimalComma kPoint = DecimalComma::kEndsNumber;
constexpr DecimalComma kComma = DecimalComma::kBetweenDigits;

struct Case {
  std::string_view line;
  DecimalComma comma;
  LineKind kind;
  double value;         // compared by bit pattern, and with parseNumber's
  std::string_view as;  // readValueText
};

// plainLineValue of the line as it stands in a block: with the bytes of
// other lines behind it, readable, or with none. plainLineDigits, its
// digits scaled by shortPlainValues, must take the same lines and give the
// same value.
bool plainValueOf(std::string_view line, bool followed, double* value) {
  const std::string block = std::string(line) + "\r\n-7.25\r\n\0" + std::string(40, '3');
  const std::string_view text = std::string_view(block).substr(0, line.size());
  const size_t readable = followed ? block.size() : line.size();
  const bool plain = plainLineValue(text, readable, value);
  double inSteps = -1;
  uint64_t digits = 1;
  uint8_t magnitude = 99;
  EXPECT_EQ(plainLineDigits(text, readable, &inSteps, &digits, &magnitude), plain);
  if (plain) {
    shortPlainValues(&digits, &magnitude, 1, &inSteps);
    EXPECT_EQ(std::bit_cast<uint64_t>(inSteps), std::bit_cast<uint64_t>(*value));
  }
  return plain;
}

std::string show(std::string_view text) {
  std::string s;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    s += byte < 32 || byte > 126 ? "\\x" + std::to_string(byte) : std::string(1, c);
  }
  return "\"" + s + "\"";
}

TEST(LineFindingsTest, KindAndValueOfEachLine) {
  // Reading stops 255 bytes after the number's start: the 7 is left unread.
  const std::string longLine = std::string(255, '0') + "7";
  const std::string tooSmallPlain = "0." + std::string(49, '0') + "1";
  const Case cases[] = {
      // Plain: one number alone, decimal or radix, with or without its mark.
      {"42", kPoint, LineKind::kPlain, 42, "42"},
      {"  -1.25\t", kPoint, LineKind::kPlain, -1.25, "-1.25"},
      {"+.5", kPoint, LineKind::kPlain, 0.5, "0.5"},
      {"7.", kPoint, LineKind::kPlain, 7, "7"},
      {"2.5E3", kPoint, LineKind::kPlain, 2500, "2500"},
      {"2.5d-1", kPoint, LineKind::kPlain, 0.25, "0.25"},
      {"1E-5", kPoint, LineKind::kPlain, 1e-5, "1E-5"},
      {"1E24", kPoint, LineKind::kPlain, 1e24, "1E24"},
      {"0", kPoint, LineKind::kPlain, 0, "0"},
      {"-0", kPoint, LineKind::kPlain, 0, "0"},
      {"-  5", kPoint, LineKind::kPlain, -5, "-5"},  // blanks after the sign are allowed
      {"12%", kPoint, LineKind::kPlain, 12, "12"},
      {"12 %", kPoint, LineKind::kPlain, 12, "12"},
      {"1.5#", kPoint, LineKind::kPlain, 1.5, "1.5"},
      {"3!", kPoint, LineKind::kPlain, 3, "3"},
      {"70000&", kPoint, LineKind::kPlain, 70000, "70000"},
      {"&H1F", kPoint, LineKind::kPlain, 31, "31"},
      {"&o17", kPoint, LineKind::kPlain, 15, "15"},
      {" &17 ", kPoint, LineKind::kPlain, 15, "15"},
      {"&HFFFF&", kPoint, LineKind::kPlain, 65535, "65535"},
      {"&HFFFF", kPoint, LineKind::kPlain, -1, "-1"},
      {"&H-10", kPoint, LineKind::kPlain, -16, "-16"},
      {"1E-45", kPoint, LineKind::kPlain, 1e-45,
       "1E-45"},  // rounds to the smallest subnormal
      // Empty.
      {"", kPoint, LineKind::kEmpty, 0, "0"},
      {" \t ", kPoint, LineKind::kEmpty, 0, "0"},
      // No digits where the number begins.
      {"Wert", kPoint, LineKind::kNoDigits, 0, "0"},
      {"abc 5", kPoint, LineKind::kNoDigits, 0, "0"},
      {"-", kPoint, LineKind::kNoDigits, 0, "0"},
      {"--5", kPoint, LineKind::kNoDigits, 0, "0"},
      {".", kPoint, LineKind::kNoDigits, 0, "0"},
      {"-E5", kPoint, LineKind::kNoDigits, 0, "0"},
      {"&H", kPoint, LineKind::kNoDigits, 0, "0"},
      {"&H 10", kPoint, LineKind::kNoDigits, 0, "0"},
      {"\xEF\xBB\xBF"
       "5",
       kPoint, LineKind::kNoDigits, 0, "0"},  // a byte-order mark inside the file
      {",5", kComma, LineKind::kNoDigits, 0, "0"},
      // Too small for a Single: not 0, but stored as 0.
      {"1E-50", kPoint, LineKind::kTooSmall, 1e-50, "0"},
      {"-7E-46", kPoint, LineKind::kTooSmall, -7e-46, "0"},
      {"1 E-50", kPoint, LineKind::kTooSmall, 1e-50,
       "0"},  // the lost value is told first
      {"1E-50abc", kPoint, LineKind::kTooSmall, 1e-50, "0"},
      {tooSmallPlain, kPoint, LineKind::kTooSmall, 1e-50, "0"},
      // Blanks between the parts of the number.
      {"1 2 3", kPoint, LineKind::kSpacedDigits, 123, "123"},
      {"1 .5", kPoint, LineKind::kSpacedDigits, 1.5, "1.5"},
      {"1. 5", kPoint, LineKind::kSpacedDigits, 1.5, "1.5"},
      {"1 E 2", kPoint, LineKind::kSpacedDigits, 100, "100"},
      {"1E- 2", kPoint, LineKind::kSpacedDigits, 0.01, "0.01"},
      {"1 2 abc", kPoint, LineKind::kSpacedDigits, 12,
       "12"},  // the joined value is told first
      {"1\n2\n3", kPoint, LineKind::kSpacedDigits, 123, "123"},  // values joined by LFs
      {"1.5\n2.5", kPoint, LineKind::kSpacedDigits, 1.52, "1.52"},
      // Text behind the number.
      {"1,5", kPoint, LineKind::kTrailingText, 1, "1"},
      {"12abc", kPoint, LineKind::kTrailingText, 12, "12"},
      {"1.2.3", kPoint, LineKind::kTrailingText, 1.2, "1.2"},
      {"2024-01-05", kPoint, LineKind::kTrailingText, 2024, "2024"},
      {"5\n-3", kPoint, LineKind::kTrailingText, 5, "5"},
      {"1E", kPoint, LineKind::kTrailingText, 1, "1"},
      {"1e+", kPoint, LineKind::kTrailingText, 1, "1"},
      {"1 E", kPoint, LineKind::kTrailingText, 1, "1"},
      {"12%%", kPoint, LineKind::kTrailingText, 12, "12"},
      {"&18", kPoint, LineKind::kTrailingText, 1, "1"},
      {"&H1F %", kPoint, LineKind::kTrailingText, 31, "31"},
      {"12\0"
       "34"sv,
       kPoint, LineKind::kPlain, 12, "12"},  // a NUL ends the text
      {longLine, kPoint, LineKind::kTrailingText, 0, "0"},
      // The decimal comma.
      {"23,5", kComma, LineKind::kPlain, 23.5, "23.5"},
      {"-1,5E2", kComma, LineKind::kPlain, -150, "-150"},
      {"1.5", kComma, LineKind::kPlain, 1.5, "1.5"},
      {"1,2,3", kComma, LineKind::kTrailingText, 1.2, "1.2"},
      {"1.5,2", kComma, LineKind::kTrailingText, 1.5, "1.5"},
      {"1,", kComma, LineKind::kTrailingText, 1, "1"},
      {"1 ,5", kComma, LineKind::kTrailingText, 1, "1"},
      {"1 2,5", kComma, LineKind::kSpacedDigits, 12.5, "12.5"},
  };
  for (const Case& c : cases) {
    const LineReading reading = examineLine(c.line, c.comma);
    EXPECT_EQ(reading.kind, c.kind)
        << show(c.line) << " is " << describeLineKind(reading.kind);
    EXPECT_EQ(std::bit_cast<uint64_t>(reading.value), std::bit_cast<uint64_t>(c.value))
        << show(c.line) << " gave " << reading.value;
    EXPECT_EQ(std::bit_cast<uint64_t>(reading.value),
              std::bit_cast<uint64_t>(parseNumber(c.line, c.comma)))
        << show(c.line);
    EXPECT_EQ(readValueText(reading).view(), c.as) << show(c.line);
    // The one pass over the common plain form agrees, where it takes a line.
    for (const bool followed : {false, true}) {
      double plain = 0;
      if (c.line.find('\0') == std::string_view::npos && plainValueOf(c.line, followed, &plain)) {
        EXPECT_EQ(reading.kind, LineKind::kPlain) << show(c.line);
        EXPECT_EQ(std::bit_cast<uint64_t>(plain), std::bit_cast<uint64_t>(reading.value))
            << show(c.line);
      }
    }
  }
}

// plainLineValue takes every line of the common plain form, as examineLine
// reads it, and no other line: over lines of blanks, signs, digits and
// points around the form, up to and beyond 18 digits and the 255 bytes, and
// now and then a byte of another form.
TEST(LineFindingsTest, OnePassOverThePlainForm) {
  // Blanks (CR too, behind those the scan skips first), a sign, digits
  // with at most one point and at least one digit, blanks; at most 255
  // bytes from the first byte that is not a blank, tab or LF.
  const auto commonForm = [](const std::string& line) {
    const size_t from = line.find_first_not_of(" \t\n");
    if (from == std::string::npos || line.size() - from > 255) return false;
    size_t i = line.find_first_not_of(" \t\n\r");
    if (i == std::string::npos) return false;
    if (line[i] == '+' || line[i] == '-') ++i;
    int digits = 0;
    int points = 0;
    for (; i < line.size() && (std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '.'); ++i) {
      (line[i] == '.' ? points : digits) += 1;
    }
    return digits > 0 && points <= 1 &&
           line.find_first_not_of(" \t\n\r", i) == std::string::npos;
  };
  for (const std::string& line :
       {std::string("764.4733"), std::string("-0.5"), std::string(" 12 \t"), std::string("000120"),
        std::string("+.5"), std::string("7."), std::string(250, '9') + ".5", std::string("1E5"),
        std::string("&H1F"), std::string(""), std::string("-"), std::string("- 5"),
        std::string(256, '1'), std::string("1.2.3"), std::string("12%")}) {
    const LineReading reading = examineLine(line);
    const bool common = commonForm(line) && reading.kind == LineKind::kPlain;
    for (const bool followed : {false, true}) {
      double plain = 0;
      const bool taken = plainValueOf(line, followed, &plain);
      EXPECT_EQ(taken, common) << show(line);
      if (taken) {
        EXPECT_EQ(std::bit_cast<uint64_t>(plain), std::bit_cast<uint64_t>(reading.value));
      }
    }
  }
  std::mt19937 rng(24);
  std::uniform_int_distribution<int> upTo(0, 24);
  std::uniform_int_distribution<int> digit(0, 9);
  static constexpr char kOther[] = "..+- \t\rEe,x&%";
  for (int n = 0; n < 300000; ++n) {
    std::string line(static_cast<size_t>(upTo(rng) % 3), ' ');
    if (upTo(rng) % 3 == 0) line += "+-"[upTo(rng) % 2];
    const int length = n % 1000 == 0 ? 250 + upTo(rng) : upTo(rng);
    const int point = upTo(rng) % 8 == 0 ? -1 : upTo(rng) % (length + 1);
    for (int k = 0; k <= length; ++k) {
      if (k == point) line += '.';
      if (k < length) line += static_cast<char>('0' + (digit(rng) < 3 ? 0 : digit(rng)));
    }
    if (n % 4 == 0) line += ' ';
    if (n % 8 == 0 && !line.empty()) {
      line[static_cast<size_t>(upTo(rng)) % line.size()] = kOther[n / 8 % 14];
    }
    double plain = 0;
    const bool taken = plainValueOf(line, n % 2 == 0, &plain);
    LineReading reading{};
    if (faultOf([&] { reading = examineLine(line); }) != 0) {  // an exponent beyond the range
      ASSERT_FALSE(taken) << show(line);
      continue;
    }
    ASSERT_EQ(taken, commonForm(line) && reading.kind == LineKind::kPlain) << show(line);
    if (taken) {
      ASSERT_EQ(std::bit_cast<uint64_t>(plain), std::bit_cast<uint64_t>(reading.value))
          << show(line);
    }
  }
}

TEST(LineFindingsTest, FaultsAreThoseOfParseNumber) {
  EXPECT_EQ(faultOf([] { examineLine("1E309"); }), 6);
  EXPECT_EQ(faultOf([] { examineLine("1.5%"); }), 13);
}

TEST(LineFindingsTest, EachKindHasItsWords) {
  EXPECT_EQ(describeLineKind(LineKind::kEmpty), "is empty");
  EXPECT_EQ(describeLineKind(LineKind::kNoDigits), "holds no number");
  EXPECT_EQ(describeLineKind(LineKind::kTrailingText), "holds text behind its number");
  EXPECT_EQ(describeLineKind(LineKind::kSpacedDigits),
            "holds digits with blanks between them");
  EXPECT_EQ(describeLineKind(LineKind::kTooSmall),
            "holds a number too small for a single-precision value");
}

}  // namespace
}  // namespace korvanex
