#include <bit>
#include <cmath>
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

struct Case {
  std::string_view text;
  double value;  // compared by bit pattern
  int error;     // 0, or the error that ends the run
};

std::string show(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32) {
      s += "\\x" + std::to_string(static_cast<unsigned char>(c));
    } else {
      s += c;
    }
  }
  return "\"" + s + "\"";
}

using NumberParsingTest = ::testing::Test;

// Each case's value bit for bit, or its error, by parse.
template <size_t N, typename Parse>
void expectValues(const Case (&cases)[N], Parse parse) {
  for (const Case& c : cases) {
    double got = 0;
    const int error = faultOf([&] { got = parse(c.text); });
    EXPECT_EQ(error, c.error) << show(c.text);
    if (c.error != 0) continue;
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.value))
        << show(c.text) << " gave " << got << " want " << c.value;
  }
}

// The forms of a number, each written as a person may write it; every
// value is the double nearest to the number, so that the correctly
// rounded reading gives them too.
constexpr Case kForms[] = {
    // Decimal form.
    {"2.5E3", 2500, 0},
    {"1 2 3", 123, 0},
    {"-  5", -5, 0},
    {"\r-5", -5, 0},  // a CR before the sign is ignored like one after it
    {"+7", 7, 0},
    {"2.5d-1", 0.25, 0},
    {"2.5D+1", 25, 0},
    {"1E", 1, 0},
    {"1e+", 1, 0},
    {".5", 0.5, 0},
    {"1.2.3", 1.2, 0},
    {"1,5", 1, 0},
    {"\t 42", 42, 0},
    {"\n\n7", 7, 0},
    {"4\r\n2", 42, 0},
    {"1.5\n2.5", 1.52, 0},
    {"0.05", 0.05, 0},
    {"000123.4500", 123.45, 0},
    {"1 E 2", 100, 0},
    {"abc", 0, 0},
    {"-- 5", 0, 0},
    {"", 0, 0},
    {"   ", 0, 0},
    {"-0", 0, 0},  // +0, not -0
    {"-0.000", 0, 0},
    {"-E5", 0, 0},
    {"\xEF\xBB\xBF" "5", 0, 0},
    {"12\0" "34"sv, 12, 0},  // a NUL ends the text
    {"1E308", 1e308, 0},
    {"-1.7976931348623157E308", -1.7976931348623157e308, 0},
    {"1E309", 0, 6},
    {"1.8E308", 0, 6},
    {"1E-400", 0, 0},
    {"4.9406564584124654E-324", 0x1p-1074, 0},
    {"1E99999", 0, 6},
    {"0E99999", 0, 0},
    {"1234567890123456789012345", 1.2345678901234568e24, 0},
    {"1.23456789012345678999", 1.2345678901234568, 0},
    {"12345678901234567890.5E-2", 123456789012345678.0, 0},
    // Radix forms.
    {"&H1F", 31, 0},
    {"&h1f", 31, 0},
    {"&o17", 15, 0},
    {"&17", 15, 0},
    {"&18", 1, 0},
    {"&HFFFF", -1, 0},
    {"&H8000", -32768, 0},
    {"&HFFFF&", 65535, 0},
    {"&H10000", 65536, 0},
    {"&HFFFFFFFF", -1, 0},
    {"&H-1", -1, 0},
    {"&H-10", -16, 0},
    {"&H", 0, 0},
    {"&X", 0, 0},
    {"&", 0, 0},
    {"  &H10", 16, 0},
    {"&H 10", 0, 0},
    // Type marks.
    {"12%", 12, 0},
    {"12 %", 12, 0},
    {"12#", 12, 0},
    {"12!", 12, 0},
    {"1.5#", 1.5, 0},
    {"-32768%", -32768, 0},
    {"32767%", 32767, 0},
    {"1.5%", 0, 13},
    {"1E2%", 0, 13},
    {"70000%", 0, 13},
    {"32768%", 0, 13},
    {"%", 0, 13},
    {"-%", 0, 13},
    {"70000&", 70000, 0},
    {"2147483647&", 2147483647, 0},
    {"-2147483648&", -2147483648.0, 0},
    {"2147483648&", 0, 13},
    {"1.5&", 0, 13},
    {"&HFFFF%", -1, 0},
    {"&H10000%", 0, 13},
    {"&H-8000%", -32768, 0},
    {"&H-8001%", 0, 13},
    {"&H7FFFFFFF&", 2147483647, 0},
    {"&H80000000&", 0, 13},
    {"&H-80000000&", -2147483648.0, 0},
    {"&H%", 0, 13},
    {"&H1F %", 31, 0},  // the radix form skips no blank before its mark
};

TEST_F(NumberParsingTest, DecimalRadixAndMarks) {
  expectValues(kForms, [](std::string_view text) { return parseNumber(text); });
}

TEST_F(NumberParsingTest, ScanStopsAfter255Bytes) {
  // 254 zeros and a 7 are read; behind them nothing counts, not even a mark.
  EXPECT_EQ(parseNumber(std::string(254, '0') + "7"), 7);
  EXPECT_EQ(parseNumber(std::string(255, '0') + "7"), 0);
  EXPECT_EQ(parseNumber(std::string(255, '0') + "%"), 0);
  EXPECT_EQ(parseNumber("  " + std::string(254, '0') + "7"), 7);  // counted from the first digit
  EXPECT_EQ(parseNumber("&H" + std::string(254, '0') + "F"), 15);
  EXPECT_EQ(parseNumber("&H" + std::string(255, '0') + "F"), 0);
}

TEST_F(NumberParsingTest, PowerIsClampedBeforeScaling) {
  // Many leading zeros push the power far below -346: the clamp keeps the
  // value at M * 10^-346, which is 0 in binary64.
  EXPECT_EQ(parseNumber("." + std::string(200, '0') + "1E-200"), 0);
  // A tiny mantissa with a huge exponent still overflows.
  EXPECT_EQ(faultOf([] { parseNumber("0.000000001E32767"); }), 6);
}

// scanNumber gives what taking every byte on its own gives: the value's
// bits, where the number ends, how it was written and the fault, over the
// forms in and around the plain one it reads in one pass (points, commas,
// blanks and exponents between digits, marks, more than 18 digits, the
// 255-byte limit), over random texts of those bytes, and over random values
// as lines hold them.
TEST_F(NumberParsingTest, ScanAsByteByByte) {
  const auto same = [](const std::string& text, DecimalComma comma) {
    NumberScan fast, reference;
    const int fastError = faultOf([&] { fast = scanNumber(text, comma); });
    const int referenceError = faultOf([&] { reference = scanNumberByteByByte(text, comma); });
    EXPECT_EQ(fastError, referenceError) << show(text);
    EXPECT_EQ(std::bit_cast<uint64_t>(fast.value), std::bit_cast<uint64_t>(reference.value))
        << show(text);
    EXPECT_EQ(fast.end, reference.end) << show(text);
    EXPECT_EQ(fast.digits, reference.digits) << show(text);
    EXPECT_EQ(fast.spaced, reference.spaced) << show(text);
    EXPECT_EQ(fast.bareExponent, reference.bareExponent) << show(text);
    // The shortest plain form, read in one step, with other bytes behind.
    const std::string padded = text + "1.2\r\n\0-9" + std::string(32, '5');
    if (double value = 0; shortPlainNumber(padded.data(), text.size(), &value)) {
      EXPECT_EQ(referenceError, 0) << show(text);
      EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(reference.value))
          << show(text);
      EXPECT_TRUE(reference.end == text.size() && reference.digits) << show(text);
    }
    return !testing::Test::HasFailure();
  };
  const std::string hard[] = {
      "12.5",  "0.000123", "000120", "-.5",     "1 2.5",   "1. 5",     "1.2.3",     "12,5",
      "1,5,2", "1 ,5",     ",5",      "1,",     "12.,5",   "1.5E3",    "1.5 E 3",   "1E",
      "12%",   "1.5%",     "70000%",  "12 &",   "+0.0",    "-0",       "\t 7\r\n",
      "123456789012345678901234", "0.00000000000000000000001234567890123456789",
      "99999999999999999999E290", std::string(254, '0') + "7", std::string(300, '9'),
      std::string(100, '1') + "." + std::string(200, '2'),
      // The plain form read in one pass, and texts just outside it.
      "-0.000\r\n", "+", "-", ".", "0.", "00.00.5", "- 5", "\r-12.0 \t", "5 ", "5 x",
      "0.0000001234567890123456789\r", std::string(250, '0') + "12.5  ",
      "  " + std::string(253, '9') + "  ", std::string(255, '9') + "x"};
  for (const std::string& text : hard) {
    for (const DecimalComma comma : {DecimalComma::kEndsNumber, DecimalComma::kBetweenDigits}) {
      if (!same(text, comma)) return;
    }
  }
  std::mt19937 rng(24);
  static constexpr char kBytes[] = "0123456789000111.,. \t\r\n+-eEdD%&#!x";
  std::uniform_int_distribution<size_t> pick(0, sizeof kBytes - 2);
  std::uniform_int_distribution<int> length(0, 40);
  for (int n = 0; n < 200000; ++n) {
    std::string text(static_cast<size_t>(length(rng)), ' ');
    for (char& c : text) c = kBytes[pick(rng)];
    if (!same(text, n % 2 == 0 ? DecimalComma::kEndsNumber : DecimalComma::kBetweenDigits)) return;
  }
  // Values as lines hold them: blanks, a sign, up to 24 digits around a
  // point, blanks or a CR LF, now and then one byte of another form.
  std::uniform_int_distribution<int> upTo(0, 24);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int n = 0; n < 1000000; ++n) {
    std::string text(static_cast<size_t>(upTo(rng) % 3), ' ');
    if (upTo(rng) % 3 == 0) text += "+-"[upTo(rng) % 2];
    const int length = upTo(rng);
    const int point = upTo(rng) % 8 == 0 ? -1 : upTo(rng) % (length + 1);
    for (int k = 0; k <= length; ++k) {
      if (k == point) text += '.';
      if (k < length) text += static_cast<char>('0' + (digit(rng) < 3 ? 0 : digit(rng)));
    }
    text += upTo(rng) % 2 == 0 ? "\r\n" : " ";
    if (n % 16 == 0) text[static_cast<size_t>(upTo(rng)) % text.size()] = kBytes[pick(rng)];
    if (!same(text, n % 2 == 0 ? DecimalComma::kEndsNumber : DecimalComma::kBetweenDigits)) return;
  }
}

// Every digit correctly rounded, the hard cases of decimal to binary64
// (the wants are Python's float() of the same digits): halfway cases and
// their neighbours, the ends of the range and of the subnormals, more
// digits than 18, and the program's forms around them.
TEST_F(NumberParsingTest, Binary64IsCorrectlyRounded) {
  const Case cases[] = {
      {"0.1", 0x1.999999999999ap-4, 0},
      {"123.45", 0x1.edccccccccccdp+6, 0},
      {"1 2 3 . 4 5", 0x1.edccccccccccdp+6, 0},
      {"-  0.30000000000000004", -0x1.3333333333334p-2, 0},
      {"1e23", 0x1.52d02c7e14af6p+76, 0},
      {"1D23", 0x1.52d02c7e14af6p+76, 0},
      {"8.589973e9", 0x1.00004b0400000p+33, 0},
      {"9007199254740993", 0x1p+53, 0},  // halfway: to even
      {"9007199254740993.0000000000000000000000000001", 0x1.0000000000001p+53, 0},
      {"1.00000000000000011102230246251565404236316680908203125", 0x1p+0, 0},
      {"1.00000000000000011102230246251565404236316680908203124", 0x1p+0, 0},
      {"1.00000000000000011102230246251565404236316680908203126", 0x1.0000000000001p+0, 0},
      {"7.2057594037927933e16", 0x1p+56, 0},
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022, 0},
      {"2.2250738585072012e-308", 0x1p-1022, 0},
      {"4.9406564584124654e-324", 0x0.0000000000001p-1022, 0},
      {"2.4703282292062327e-324", 0, 0},
      {"2.4703282292062328E-324", 0x0.0000000000001p-1022, 0},
      {"1E-400", 0, 0},
      {"1.7976931348623158e308", 0x1.fffffffffffffp+1023, 0},
      {"179769313486231580793728971405301e276", 0x1.fffffffffffffp+1023, 0},
      {"1.7976931348623159e308", 0, 6},
      {"1E309", 0, 6},
      {"0.000000001E32767", 0, 6},
      {"-0", 0, 0},  // no minus zero
  };
  const auto binary64 = [](std::string_view text) { return scanNumberBinary64(text).value; };
  expectValues(cases, binary64);
  expectValues(kForms, binary64);
}

// How the number was written and where it ends, as scanNumber says.
TEST_F(NumberParsingTest, Binary64ScanTellsTheFormAsScanNumber) {
  for (const std::string_view text : {"  12  ", "1 2 3", "1 E 2", "1E", "1e+ 7", "12 #x", "-  5,5",
                                       "1.2.3", ".", "-", "&H1F!", "\t+.5e-3 x", "0000"}) {
    const NumberScan wide = scanNumber(text);
    const NumberScan binary64 = scanNumberBinary64(text);
    EXPECT_EQ(binary64.end, wide.end) << show(text);
    EXPECT_EQ(binary64.digits, wide.digits) << show(text);
    EXPECT_EQ(binary64.spaced, wide.spaced) << show(text);
    EXPECT_EQ(binary64.bareExponent, wide.bareExponent) << show(text);
    EXPECT_EQ(binary64.value, wide.value) << show(text);
  }
}

}  // namespace
}  // namespace korvanex
