#include "textout/number_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "tests/textout/reference_number_text.h"

namespace korvanex {
namespace {

std::string textOf(uint32_t bits) {
  TextStorage texts;
  return numberText(texts, std::bit_cast<Single>(bits)).bytes();
}


// Each Single is given by its bits; the comment names the decimal it is
// nearest to. The slow reference must give the same texts.
TEST(NumberText, ExampleTable) {
  struct Case {
    uint32_t bits;
    const char* text;
  };
  const Case cases[] = {
      {0x00000000, " 0"},
      {0x80000000, " 0"},             // -0
      {0x3F800000, " 1"},
      {0xBF800000, "-1"},
      {0x3F000000, " .5"},
      {0x3EAAAAAB, " .3333333"},      // 1/3
      {0x3F2AAAAB, " .6666667"},      // 2/3
      {0x40200000, " 2.5"},
      {0x42C80000, " 100"},
      {0x447A0000, " 1000"},
      {0x4479FFFF, " 999.9999"},      // 999.99993896484375
      {0x4996B438, " 1234567"},
      {0x4996B43C, " 1234568"},       // 1234567.5: the exact half goes up
      {0x4996B434, " 1234567"},       // 1234566.5
      {0x4B18967F, " 9999999"},       // the last fixed whole number
      {0x4B189680, " 1E+07"},         // 10,000,000, also 9,999,999.5 stored
      {0x4B3C614E, " 1.234568E+07"},  // 12,345,678
      {0x4B800000, " 1.677722E+07"},  // 16,777,217 stored as 16,777,216
      {0x4B989680, " 2E+07"},
      {0x3DCCCCCD, " .1"},            // 0.10000000149011612
      {0x3D4CCCCD, " .05"},
      {0x38D1B717, " .0001"},         // 0.00009999999747...
      {0x3727C5AC, " .00001"},        // 0.000009999999747...: rounds up into 1
      {0x33D6BF95, " .0000001"},      // the last fixed digit after the point
      {0x34210FB0, " 1.5E-07"},       // 0.00000015: 8 digits after the point
      {0x322BCC77, " 1E-08"},
      {0x3901725B, " 1.2345E-04"},
      {0x3C4A4533, " .0123456"},
      {0x3C4A457E, " 1.234567E-02"},  // 0.01234567
      {0xBA83126F, "-.001"},
      {0x42F6E979, " 123.456"},       // 123.45600128...
      {0x44800200, " 1024.063"},      // 1024.0625
      {0xC49A522B, "-1234.568"},      // -1234.5677490234375
      {0x477FFF00, " 65535"},
      {0x60AD78EC, " 1E+20"},
      {0xAC2FEBFF, "-2.5E-12"},
      {0x7E967699, " 1E+38"},
      {0x7F7FFFFF, " 3.402823E+38"},  // the largest finite Single
      {0x00000001, " 1.401298E-45"},  // the smallest subnormal
      {0x807FFFFF, "-1.175494E-38"},  // the largest subnormal
      // Digits 8 to 16 are 4 and 9s ending in 8, 9 further: correctly rounded
      // to 16 digits the 8th stays a 4; at 15 digits it would carry into a 5.
      {0x36AFC14F, " 5.23791E-06"},   // 5.2379104999999981374E-06
      {0x614DE861, " 2.373954E+20"},  // 2.3739544999999989350E+20
      {0x7F800000, " 1.#INF"},
      {0xFF800000, "-1.#INF"},
      {0xFFC00000, "-1.#IND"},
      {0x7FC00000, " 1.#NAN"},
      {0xFFC00001, "-1.#NAN"},
      {0x7F800001, " 1.#NAN"},        // signalling
  };
  for (const Case& c : cases) {
    EXPECT_EQ(textOf(c.bits), c.text) << std::hex << c.bits;
    EXPECT_EQ(referenceText(c.bits), c.text) << "reference " << std::hex << c.bits;
  }
}

// Random Singles of every class against the exact reference.
TEST(NumberText, MatchesExactReferenceOnRandomSingles) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<uint32_t> any;
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    uint32_t bits = any(random);
    switch (i % 8) {
      case 0:  // subnormal or zero
        bits &= (i % 64 == 0) ? 0x80000000u : 0x807FFFFFu;
        break;
      case 1:  // infinity or NaN
        bits = (bits | 0x7F800000u) & ((i % 16 == 1) ? 0xFF800000u : 0xFFFFFFFFu);
        if (i % 48 == 9) bits = 0xFFC00000u;
        break;
      case 2: {  // whole numbers and halves around the seven digits
        const uint32_t whole = bits % 40000000u;
        const Single v = static_cast<Single>(whole) + ((bits >> 31) ? 0.5f : 0.0f);
        bits = std::bit_cast<uint32_t>(v);
        break;
      }
      case 3: {  // next to a decimal with seven or eight digits
        const double mantissa = 1000000.0 + (bits % 99000000u);
        const int power = static_cast<int>(any(random) % 84) - 52;
        const Single v = static_cast<Single>(mantissa * std::pow(10.0, power));
        bits = std::bit_cast<uint32_t>(v) + (any(random) % 5) - 2;
        break;
      }
      default:
        break;
    }
    const std::string expected = referenceText(bits);
    const std::string actual = textOf(bits);
    if (actual != expected && ++mismatches <= 10) {
      ADD_FAILURE() << std::hex << bits << ": got \"" << actual << "\", want \"" << expected
                    << "\"";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(TrimLeadingBlanks, RemovesOnlyLeadingSpaces) {
  TextStorage texts;
  struct Case {
    const char* text;
    const char* trimmed;
  };
  const Case cases[] = {
      {" 25", "25"}, {"-2", "-2"}, {" 0", "0"}, {"   ", ""},
      {"", ""},      {"\t 5", "\t 5"}, {"  a b ", "a b "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trimLeadingBlanks(texts, c.text).bytes(), c.trimmed) << '"' << c.text << '"';
  }
  EXPECT_EQ(trimLeadingBlanks(texts, numberText(texts, 2e7f)).bytes(), "2E+07");
  EXPECT_EQ(trimLeadingBlanks(texts, numberText(texts, -2.0f)).bytes(), "-2");
}


}  // namespace
}  // namespace korvanex
