// The plain numbers of most lines read many bytes at a time: the look at
// a short number's sixteen bytes (SSE2) and the scaling of such numbers
// many at once. The fast form of the reader of the values
// (value_reader_fast.cc) alone uses them; every other reading of numbers
// goes through scanNumber (number_parsing.h) and examineLine
// (line_findings.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/line_findings.h"
#include "files/number_parsing.h"

namespace korvanex {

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
// The value of a line that examineLine finds plain, as longerPlainLineValue
// gives it; readable: how many bytes from the line's start may be read, at
// least its length (with 32, a short number is read in one step).
inline bool plainLineValue(std::string_view line, size_t readable, double* value) {
  // Too small for a Single a short number cannot be.
  if (readable >= 32 && shortPlainNumber(line.data(), line.size(), value)) return true;
  return longerPlainLineValue(line, value);
}
// plainLineValue, with the scaling of a short number left to
// shortPlainValues: true for the same lines. *digits and *magnitude are
// shortPlainDigits' for a short number that is not zero, and *value is
// plainLineValue's value for every other line; *digits is 0 there.
inline bool plainLineDigits(std::string_view line, size_t readable, double* value,
                            uint64_t* digits, uint8_t* magnitude) {
  *digits = 0;
  *magnitude = 0;
  *value = 0.0;
  if (readable >= 32 && shortPlainDigits(line.data(), line.size(), digits, magnitude)) {
    return true;
  }
  return longerPlainLineValue(line, value);
}

}  // namespace korvanex
