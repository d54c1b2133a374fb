// The numbers on the lines of the input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvanex {

// The blanks that a decimal number passes over between its parts, and that
// make a line empty: blanks, tabs, LFs and CRs.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The number at the front of text, as a binary64 value; a text without a
// number gives 0. Blanks, tabs, LFs and CRs are ignored in a decimal
// number; the first byte that fits no number ends it.
//   "2.5E3" -> 2500   "2.5d-1" -> 0.25   "1 2 3" -> 123   "1,5" -> 1
//   "1.2.3" -> 1.2    "&HFFFF" -> -1     "&HFFFF&" -> 65535   "abc" -> 0
// A value of (2 - 2^-53) * 2^1023 or more: error 6. A type mark that does
// not fit its number ("1.5%", "70000%", "%"): error 13.
//
// What a comma does in a decimal number: by default it ends the number
// ("1,5" -> 1); kBetweenDigits reads a comma between two digits as the
// decimal point ("23,5" -> 23.5, "1,2,3" -> 1.2, "1,5E2" -> 150), while a
// comma elsewhere ("1,", ",5", "1 ,5", "1.5,2") still ends the number. The
// point is read as well.
enum class DecimalComma { kEndsNumber, kBetweenDigits };
double parseNumber(std::string_view text, DecimalComma comma = DecimalComma::kEndsNumber);

// What parseNumber reads from text, and how the number was written there.
struct NumberScan {
  double value = 0.0;  // parseNumber's result
  // The bytes of text up to the end of the number, with its type mark
  // (%, &, ! or #; blanks may stand before the mark of a decimal number,
  // not before that of a radix form). Anything behind it is left unread.
  size_t end = 0;
  // A digit stood in front of the exponent (or in the radix form); a
  // number without one reads as 0.
  bool digits = false;
  // Blanks (tabs, LFs, CRs) stood between two parts of a decimal number
  // behind its sign: its digits, its point, its exponent ("1 2 3", "1 .5",
  // "1 E 2"). Those after the sign ("-  5") and before the mark ("12 %")
  // do not count.
  bool spaced = false;
  // An exponent letter with no digit after it ("1E", "1e+"): read as no
  // exponent.
  bool bareExponent = false;
};
// parseNumber and the rest of the scan, with the same faults.
NumberScan scanNumber(std::string_view text,
                      DecimalComma comma = DecimalComma::kEndsNumber);
// scanNumber with the value of every digit correctly rounded to binary64
// (to nearest, ties to even; subnormal or 0 below the range) instead of
// the first 18 scaled in Wide; the radix forms, the type marks, the blanks
// and the faults as scanNumber's, error 6 where the value rounds beyond
// the range.
//   "0.1" -> 0.1   "1 2 3.4 5" -> 123.45   "1,5" -> 1   "2.5d-1" -> 0.25
//   "2.2250738585072011e-308" -> 0x0.fffffffffffffp-1022   "1E-400" -> 0
//   "&HFFFF" -> -1   "1.7976931348623158E308" -> DBL_MAX   "1.8E308": error 6
NumberScan scanNumberBinary64(std::string_view text,
                              DecimalComma comma = DecimalComma::kEndsNumber);
// scanNumber of a text that holds no NUL, without looking for one.
NumberScan scanNumberWithoutNul(std::string_view text,
                                DecimalComma comma = DecimalComma::kEndsNumber);
// scanNumber of a text that holds one plain decimal number alone and no
// NUL: blanks, a sign, digits with at most one point among them, blanks,
// and at most 255 bytes from the sign on. True, with what scanNumber gives,
// for such a text; false for any other, which scanNumber reads.
bool scanPlainNumber(std::string_view text, NumberScan& scan);
// The digits of a decimal mantissa that are kept, and 10^0 to 10^18, the
// factors that pad a mantissa to them.
inline constexpr int kMantissaDigits = 18;
inline constexpr uint64_t kPowersOfTen[kMantissaDigits + 1] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
    100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
    10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
    100000000000000000ull, 1000000000000000000ull};
// scanNumber taking every byte of a decimal number on its own, without the
// one pass it makes over the plain form: the reference the tests hold it to.
NumberScan scanNumberByteByByte(std::string_view text, DecimalComma comma);

}  // namespace korvanex
