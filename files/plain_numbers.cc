// The plain numbers of the fast form of the reader: a short number's
// digits in one look (SSE2) and the scaling of many at once.
#include "files/plain_numbers.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/number_parsing.h"
#include "files/power_of_ten_factors.h"

namespace korvanex {
namespace {

#if defined(__SSE2__)
// The number of decimal digits of x, 0 < x < 10^18: t below is the whole
// part of log10(2^b) for the bit width b of x (1233 / 4096 just above
// log10 2), and x has t digits or t + 1.
int decimalDigits(uint64_t x) {
  const int t = (std::bit_width(x) * 1233) >> 12;
  return t + static_cast<int>(x >= kPowersOfTen[t]);
}

// The eight digit values in the bytes of w (the first digit in the lowest
// byte) as one number: combined in pairs, fours and the eight.
uint64_t eightDigitValues(uint64_t w) {
  w = w * 10 + (w >> 8);
  return ((w & 0x000000FF000000FFu) * (100 + (1000000ull << 32)) +
          ((w >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))) >> 32;
}

// The digit values of the eight bytes at text, those from the n-th on
// made 0. A byte below '0' borrows only from the bytes behind it.
uint64_t firstDigitValues(const char* text, int n) {
  static constexpr uint64_t kFirst[9] = {0,
                                         0xFF,
                                         0xFFFF,
                                         0xFFFFFF,
                                         0xFFFFFFFF,
                                         0xFFFFFFFFFF,
                                         0xFFFFFFFFFFFF,
                                         0xFFFFFFFFFFFFFF,
                                         0xFFFFFFFFFFFFFFFF};
  uint64_t w;
  std::memcpy(&w, text, 8);
  return (w - 0x3030303030303030u) & kFirst[n];
}
#endif

}  // namespace

// The bytes of the text in one look with SSE2. Against the short numbers read
// by scanPlainNumber, this saves 0.10 ms of a whole run at 16,383 values
// (0.90 ms, bench completeRun/16383): 11%.
bool shortPlainDigits(const char* text, size_t n, uint64_t* digits, uint8_t* magnitude) {
#if defined(__SSE2__)
  if (n == 0 || n > 16) return false;
  const bool negative = text[0] == '-';
  const unsigned sign = negative || text[0] == '+' ? 1 : 0;
  // The bytes that are no digit, the sign not counted: none, or one point.
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  const uint32_t other =
      ~static_cast<uint32_t>(_mm_movemask_epi8(digit)) & ((1u << n) - 1) & ~sign;
  const unsigned pointAt = static_cast<unsigned>(std::countr_zero(other | (1u << n)));
  // (text[n] is readable.)
  if (((other & (other - 1)) != 0) | ((pointAt < n) & (text[pointAt] != '.'))) return false;
  const int before = static_cast<int>(pointAt - sign);
  const int after = pointAt < n ? static_cast<int>(n - pointAt - 1) : 0;
  if (before > 8 || after > 8 || before + after == 0) return false;
  // The digits before the point as a whole number (moved to the end of
  // the word, zeros in front), those behind it followed by zeros up to
  // eight: the mantissa with 8 - after zeros behind, which scaling pads
  // to its full length all the same.
  const uint64_t whole =
      eightDigitValues(firstDigitValues(text + sign, before) << ((64 - 8 * before) & 63));
  const uint64_t mantissa =
      whole * 100000000 + eightDigitValues(firstDigitValues(text + pointAt + 1, after));
  *digits = 0;
  *magnitude = 0;
  if (mantissa != 0) {
    // scaleDigits: the mantissa padded to 18 digits, by 10 to the power of
    // the point's place less 18, between -33 and -10 here.
    const int kept = decimalDigits(mantissa);
    const int exponent = before - (before + 8 - kept);
    *digits = mantissa * kPowersOfTen[kMantissaDigits - kept] | uint64_t{negative} << 63;
    *magnitude = static_cast<uint8_t>(kMantissaDigits - exponent);
  }
  return true;
#else
  static_cast<void>(text);
  static_cast<void>(n);
  static_cast<void>(digits);
  static_cast<void>(magnitude);
  return false;
#endif
}

double shortPlainValue(uint64_t digits, unsigned magnitude) {
  if (digits == 0) return 0.0;
  const double v = scaleDownToDouble(digits & ~(uint64_t{1} << 63), magnitude);
  return (digits >> 63) != 0 ? -v : v;
}

void shortPlainValues(const uint64_t* digits, const uint8_t* magnitudes, int n, double* values) {
  for (int i = 0; i < n; ++i) {
    if (digits[i] != 0) values[i] = shortPlainValue(digits[i], magnitudes[i]);
  }
}

bool shortPlainNumber(const char* text, size_t n, double* value) {
  uint64_t digits;
  uint8_t magnitude;
  if (!shortPlainDigits(text, n, &digits, &magnitude)) return false;
  *value = shortPlainValue(digits, magnitude);
  return true;
}

}  // namespace korvanex
