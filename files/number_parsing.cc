// parseNumber: the decimal form scaled by powers of ten in Wide, and the
// radix forms &H, &O and & read as 16- or 32-bit integers; scanNumber says
// besides where the number ends and how it was written. scanNumberBinary64
// reads the same forms with every digit, correctly rounded: the plain form
// by fast_float straight from the text, every other decimal form by the
// same scan, which writes its digits out plainly for fast_float.
#include "files/number_parsing.h"

#include <algorithm>
#include <charconv>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <cstring>

#include <fast_float/fast_float.h>

#include "files/power_of_ten_factors.h"
#include "files/upper_case.h"
#include "stats/fault.h"
#include "stats/numeric.h"

namespace korvanex {
namespace {

// The blanks in front of the number but a CR: a CR there is passed over by
// the decimal form (before its sign), not in front of a radix form, so that
// "\r&H1F" holds no number.
bool isBlankBeforeNumber(char c) { return c != '\r' && isBlank(c); }

constexpr size_t kScanLength = 255;
constexpr int kMaxExponent = 32767;
constexpr int kLowestPower = -346;
constexpr int kHighestPower = 314;
static_assert(-kLowestPower < 512 && kHighestPower < 512, "three octal digits of a power");

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The smallest magnitude that rounds to infinity in binary64:
// (2 - 2^-53) * 2^1023, a 1 and 53 more ones in the significand.
Wide binary64Overflow() { return Wide::fromBits(0x43FE, 0xFFFFFFFFFFFFFC00u); }

// The digit of c in the radix, or -1.
int radixDigit(char c, int radix) {
  if (c >= '0' && c <= '7') return c - '0';
  if (radix == 8) return -1;
  if (c == '8' || c == '9') return c - '0';
  const char u = upperCase(c);
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

bool isTypeMark(char c) { return c == '%' || c == '&' || c == '!' || c == '#'; }

// "&H1F" -> 31, "&o17" and "&17" -> 15, "&HFFFF" -> -1, "&HFFFF&" -> 65535.
NumberScan scanRadix(std::string_view text, size_t i) {
  ++i;  // the "&"
  int radix = 8;
  if (i < text.size()) {
    const char letter = upperCase(text[i]);
    if (letter == 'H') radix = 16;
    if (letter == 'H' || letter == 'O') ++i;
  }
  const size_t limit = std::min(text.size(), i + kScanLength);
  bool negative = false;
  if (i < limit && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Digits beyond 32 bits wrap around.
  uint32_t magnitude = 0;
  bool anyDigit = false;
  for (int d; i < limit && (d = radixDigit(text[i], radix)) >= 0; ++i) {
    magnitude = magnitude * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    anyDigit = true;
  }
  const char mark = i < limit ? text[i] : '\0';
  if (mark == '%' && (!anyDigit || magnitude > (negative ? 0x8000u : 0xFFFFu))) failRun(13);
  if (mark == '&' && (!anyDigit || magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu))) {
    failRun(13);
  }
  NumberScan scan;
  scan.end = isTypeMark(mark) ? i + 1 : i;
  scan.digits = anyDigit;
  const uint32_t bits = negative ? 0u - magnitude : magnitude;
  if ((bits >> 16) == 0 && mark != '&') {
    scan.value = static_cast<int16_t>(bits);
  } else {
    scan.value = static_cast<int32_t>(bits);
  }
  return scan;
}


// 0.D * 10^E in Wide for the kept digits D (the first of them not 0): D
// padded to its full number of digits, then scaled by the rest of E.
Wide scaleDigits(uint64_t mantissa, int kept, int exponent) {
  return scaleByPowerOfTen(mantissa * kPowersOfTen[kMantissaDigits - kept],
               std::clamp(exponent - kMantissaDigits, kLowestPower, kHighestPower));
}

// The significant digits of a decimal number as the scan meets them, from
// the first that is not 0, written out as digits and a power of ten for
// fast_float: "0.0012 5e1" -> "125e-3".
class PlainDigits {
 public:
  void add(char digit) { text_[length_++] = digit; }
  // 0.D 10^power correctly rounded, D the digits added; error 6 for a
  // value that rounds beyond the binary64 range.
  double value(int power) {
    const int exponent = power - static_cast<int>(length_);
    text_[length_] = 'e';
    const auto [end, failure] =
        std::to_chars(text_ + length_ + 1, text_ + sizeof text_, exponent);
    double value = 0;
    fast_float::from_chars(text_, end, value);
    if (std::isinf(value)) failRun(6);
    return value;
  }

 private:
  char text_[kScanLength + 16];  // the digits, e and the power
  size_t length_ = 0;
};

// Any decimal form, byte by byte. With digits, the value is every digit
// correctly rounded; without, the first 18 scaled in Wide.
NumberScan scanDecimal(std::string_view text, size_t i, DecimalComma comma,
                       PlainDigits* digits = nullptr) {
  const size_t limit = std::min(text.size(), i + kScanLength);
  // Whether it passed over any byte.
  auto skipIgnored = [&] {
    const size_t from = i;
    while (i < limit && isBlank(text[i])) ++i;
    return i != from;
  };
  auto at = [&](size_t j) { return j < limit ? text[j] : '\0'; };

  bool negative = false;
  skipIgnored();  // a CR may stand first; the sign comes after it
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    ++i;
  }
  uint64_t mantissa = 0;
  int kept = 0;
  int digitsBeforePoint = 0;  // leading zeros included
  int leadingZeros = 0;       // in front of and behind the point
  bool anyDigit = false;
  bool nonZero = false;
  bool point = false;
  NumberScan scan;
  bool taken = false;       // a digit or the point was taken
  bool afterDigit = false;  // the last byte taken was a digit
  bool gap = false;         // ignored bytes stood in front of the byte at i
  for (;;) {
    gap = skipIgnored();
    const char c = at(i);
    const bool digit = isDigit(c);
    const bool decimalPoint =
        !point && (c == '.' || (comma == DecimalComma::kBetweenDigits && c == ',' &&
                                afterDigit && !gap && isDigit(at(i + 1))));
    if (!digit && !decimalPoint) break;
    if (gap && taken) scan.spaced = true;
    taken = true;
    afterDigit = digit;
    if (digit) {
      anyDigit = true;
      if (!point) ++digitsBeforePoint;
      if (!nonZero && c == '0') {
        ++leadingZeros;
      } else {
        nonZero = true;
        if (digits != nullptr) digits->add(c);
        if (kept < kMantissaDigits) {
          mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
          ++kept;
        }
      }
    } else {
      point = true;
    }
    ++i;
  }

  bool exponentLetter = false;
  int exponent = 0;
  const char letter = upperCase(at(i));
  if (letter == 'E' || letter == 'D') {
    exponentLetter = true;
    bool exponentGap = gap && taken;
    ++i;
    exponentGap |= skipIgnored();
    bool exponentNegative = false;
    if (at(i) == '+' || at(i) == '-') {
      exponentNegative = at(i) == '-';
      ++i;
    }
    bool exponentDigit = false;
    for (;;) {
      const bool exponentDigitGap = skipIgnored();
      if (!isDigit(at(i))) break;
      exponentGap |= exponentDigitGap;
      exponentDigit = true;
      exponent = std::min(kMaxExponent, exponent * 10 + (at(i) - '0'));
      ++i;
    }
    if (exponentNegative) exponent = -exponent;
    if (exponentDigit) {
      scan.spaced |= exponentGap;
    } else {
      scan.bareExponent = true;
    }
  }

  double value = 0.0;
  if (nonZero && digits != nullptr) {
    value = digits->value(exponent + digitsBeforePoint - leadingZeros);
    if (negative) value = -value;
  } else if (nonZero) {
    const Wide scaled =
        scaleDigits(mantissa, kept, exponent + digitsBeforePoint - leadingZeros);
    if (scaled >= binary64Overflow()) failRun(6);
    value = roundToDouble(scaled);
    if (negative) value = -value;
  }

  const char mark = at(i);
  const bool whole = anyDigit && !point && !exponentLetter;
  if (mark == '%' && !(whole && value >= -32768.0 && value <= 32767.0)) failRun(13);
  if (mark == '&' && !(whole && value >= -2147483648.0 && value <= 2147483647.0)) failRun(13);
  scan.value = value;
  scan.end = isTypeMark(mark) ? i + 1 : i;
  scan.digits = anyDigit;
  return scan;
}

// The common form of a value, read in one pass as scanDecimal reads it:
// blanks, a sign, digits with at most one point among them, and nothing
// but blanks behind them up to the end of the scan. Any other form gives
// false and is left to scanDecimal. With at most 255 digits and no
// exponent, such a number scales to well within the range of binary64.
// Passes over the blanks and the sign in front of the plain form; true
// for a minus.
bool plainSign(std::string_view text, size_t& i, size_t limit) {
  while (i < limit && isBlank(text[i])) ++i;
  if (i < limit && (text[i] == '+' || text[i] == '-')) return text[i++] == '-';
  return false;
}

bool scanPlainDecimal(std::string_view text, size_t i, NumberScan& scan) {
  const size_t limit = std::min(text.size(), i + kScanLength);
  const bool negative = plainSign(text, i, limit);
  const size_t first = i;
  // Zeros in front of the first other digit, and where the point stands.
  while (i < limit && text[i] == '0') ++i;
  size_t pointAt = limit;
  if (i < limit && text[i] == '.') {
    pointAt = i++;
    while (i < limit && text[i] == '0') ++i;
  }
  const size_t significant = i;
  uint64_t mantissa = 0;
  int kept = 0;
  for (; i < limit; ++i) {
    const unsigned d = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (d <= 9) {
      if (kept < kMantissaDigits) {
        mantissa = mantissa * 10 + d;
        ++kept;
      }
    } else if (text[i] == '.' && pointAt == limit) {
      pointAt = i;
    } else {
      break;
    }
  }
  const size_t last = i;
  while (i < limit && isBlank(text[i])) ++i;
  if (i != limit) return false;

  const bool point = pointAt != limit;
  const int digits = static_cast<int>(last - first) - (point ? 1 : 0);
  const int digitsBeforePoint = static_cast<int>((point ? pointAt : last) - first);
  const int leadingZeros = static_cast<int>(significant - first) -
                           (point && pointAt < significant ? 1 : 0);
  scan = NumberScan{};
  if (kept != 0) {  // a digit other than 0, the first of them always kept
    const double value =
        roundToDouble(scaleDigits(mantissa, kept, digitsBeforePoint - leadingZeros));
    scan.value = negative ? -value : value;
  }
  scan.end = i;
  scan.digits = digits != 0;
  return true;
}


// The common form as scanPlainDecimal takes it, its value correctly
// rounded by fast_float. With at most 255 digits and no exponent, it is
// far inside the binary64 range.
bool scanPlainBinary64(std::string_view text, size_t i, NumberScan& scan) {
  const size_t limit = std::min(text.size(), i + kScanLength);
  const bool negative = plainSign(text, i, limit);
  if (i == limit || !(isDigit(text[i]) || text[i] == '.')) return false;
  double value = 0;
  const auto [end, failure] = fast_float::from_chars(text.data() + i, text.data() + limit, value,
                                                     fast_float::chars_format::fixed);
  if (failure != std::errc()) return false;
  i = static_cast<size_t>(end - text.data());
  while (i < limit && isBlank(text[i])) ++i;
  if (i != limit) return false;
  scan = NumberScan{};
  scan.value = negative && value != 0 ? -value : value;  // zeros give +0
  scan.end = i;
  scan.digits = true;
  return true;
}

// How a decimal number becomes a value: its first 18 digits scaled in
// Wide (parseNumber), or every digit correctly rounded to binary64.
enum class Rounding { kWide, kBinary64 };

// kPlain: the common form is read in one pass; without, every decimal form
// byte by byte.
template <bool kPlain, Rounding kRounding = Rounding::kWide>
NumberScan scanText(std::string_view text, DecimalComma comma) {
  size_t i = 0;
  while (i < text.size() && isBlankBeforeNumber(text[i])) ++i;
  if (i == text.size()) return NumberScan{.end = i};
  if (text[i] == '&') return scanRadix(text, i);
  NumberScan scan;
  if (kRounding == Rounding::kBinary64) {
    if (scanPlainBinary64(text, i, scan)) return scan;
    PlainDigits digits;
    return scanDecimal(text, i, comma, &digits);
  }
  if (kPlain && scanPlainDecimal(text, i, scan)) return scan;
  return scanDecimal(text, i, comma);
}

}  // namespace

// The text ends at its first NUL.
NumberScan scanNumber(std::string_view text, DecimalComma comma) {
  return scanText<true>(text.substr(0, text.find('\0')), comma);
}

NumberScan scanNumberWithoutNul(std::string_view text, DecimalComma comma) {
  return scanText<true>(text, comma);
}

bool scanPlainNumber(std::string_view text, NumberScan& scan) {
  size_t i = 0;
  while (i < text.size() && isBlankBeforeNumber(text[i])) ++i;
  // What scanText takes otherwise, and a text longer than the scan.
  if (i == text.size() || text[i] == '&' || text.size() - i > kScanLength) return false;
  return scanPlainDecimal(text, i, scan);
}

NumberScan scanNumberByteByByte(std::string_view text, DecimalComma comma) {
  return scanText<false>(text.substr(0, text.find('\0')), comma);
}

double parseNumber(std::string_view text, DecimalComma comma) {
  return scanNumber(text, comma).value;
}

NumberScan scanNumberBinary64(std::string_view text, DecimalComma comma) {
  return scanText<true, Rounding::kBinary64>(text.substr(0, text.find('\0')), comma);
}

}  // namespace korvanex
