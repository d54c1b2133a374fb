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
// scanNumber of a text that holds no NUL, without looking for one.
NumberScan scanNumberWithoutNul(std::string_view text,
                                DecimalComma comma = DecimalComma::kEndsNumber);
// scanNumber of a text that holds one plain decimal number alone and no
// NUL: blanks, a sign, digits with at most one point among them, blanks,
// and at most 255 bytes from the sign on. True, with what scanNumber gives,
// for such a text; false for any other, which scanNumber reads.
bool scanPlainNumber(std::string_view text, NumberScan& scan);
// The value of a text in the shortest plain form, as most values are
// written: a sign, up to eight digits, a point and up to eight digits,
// nothing else and at least one digit, in at most 16 bytes, with 32 bytes
// readable from its start. True, with the value parseNumber gives, for
// such a text; false for any other.
bool shortPlainNumber(const char* text, size_t n, double* value);
// shortPlainNumber in its two steps: the digits of such a text, and their
// scaling. shortPlainDigits gives true for the same texts, with the number
// as one word: 0 for a zero, else the digits padded to 18 (in [10^17,
// 10^18)) with the sign in bit 63; and the power of ten to scale them
// down by (10 to 25). shortPlainValue of those is shortPlainNumber's value;
// of any digits in [2^56, 2^60) and magnitude below 64, it is
// roundToDouble(scaleDown(digits, magnitude)) with the sign.
bool shortPlainDigits(const char* text, size_t n, uint64_t* digits, uint8_t* magnitude);
double shortPlainValue(uint64_t digits, unsigned magnitude);
// values[i] = shortPlainValue(digits[i], magnitudes[i]) for each i below n
// where digits[i] is not 0; the other values are left as they are.
void shortPlainValues(const uint64_t* digits, const uint8_t* magnitudes, int n, double* values);
// scanNumber taking every byte of a decimal number on its own, without the
// one pass it makes over the plain form: the reference the tests hold it to.
NumberScan scanNumberByteByByte(std::string_view text, DecimalComma comma);

}  // namespace korvanex
