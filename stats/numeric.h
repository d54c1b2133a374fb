// The numeric model: every stored number is a Single (IEEE binary32), every
// expression is evaluated in Wide (the 80-bit extended format, 64-bit
// significand, round to nearest even) and rounded to Single once, when
// stored. Faults end the run with the numbered error of each operation.
//
// On x86-64 `long double` is that format in hardware (the x87 unit runs in
// extended precision under Linux). The build passes -ffp-contract=off so no
// multiply-add is fused; check with: echo 'long double f(long double a, long
// double b, long double c){return a*b+c;}' | g++ -O2 -ffp-contract=off -S -x
// c++ - -o - | grep -c fma   (prints 0).
#pragma once

#include <cstdint>
#include <limits>

namespace korvanex {

using Single = float;
static_assert(std::numeric_limits<Single>::is_iec559 &&
                  std::numeric_limits<Single>::digits == 24,
              "Single must be IEEE binary32");

// A value of the extended format. Only the operations below exist, so that
// the representation can be replaced without touching any caller.
class Wide {
 public:
  constexpr Wide() = default;

  // The 16 bits of sign and exponent and the 64-bit significand with its
  // explicit leading bit.
  static Wide fromBits(uint16_t signAndExponent, uint64_t significand);
  uint16_t signAndExponent() const;
  uint64_t significand() const;

  friend Wide widen(Single x);
  friend Wide widen(int32_t x);
  friend Wide widenDouble(double x);
  friend Wide widenUnsigned(uint64_t x);
  friend Wide operator+(Wide a, Wide b);
  friend Wide operator-(Wide a, Wide b);
  friend Wide operator*(Wide a, Wide b);
  friend Wide operator/(Wide a, Wide b);
  friend Wide operator-(Wide a);
  friend int compareWide(Wide a, Wide b);
  friend Single storeSingle(Wide x);
  friend double roundToDouble(Wide x);
  friend bool isInfinite(Wide x);
  friend Wide sqrtWide(Wide x);
  friend Wide powerWide(Wide base, Wide exponent);
  friend Wide floorWhole(Wide x);
  friend int16_t roundToInt16(Wide x);
  friend int32_t roundToInt32(Wide x);

 private:
  explicit constexpr Wide(long double v) : v_(v) {}
  long double v_ = 0;
};

static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384,
              "Wide needs the 80-bit extended format as long double");

// Exact conversions into Wide.
Wide widen(Single x);
Wide widen(int32_t x);
Wide widenDouble(double x);
Wide widenUnsigned(uint64_t x);

// Arithmetic rounded to the 64-bit significand. A finite result beyond the
// Wide range or an invalid operation (0/0, 0 times infinity) ends the run
// with error 6; a non-zero value divided by zero with error 11. Results
// below the normal range become subnormal or zero without a fault.
Wide operator+(Wide a, Wide b);
Wide operator-(Wide a, Wide b);
Wide operator*(Wide a, Wide b);
Wide operator/(Wide a, Wide b);
Wide operator-(Wide a);  // exact; turns 0 into -0 and back

// -1, 0 or 1; -0 equals 0.
int compareWide(Wide a, Wide b);
inline bool operator<(Wide a, Wide b) { return compareWide(a, b) < 0; }
inline bool operator>(Wide a, Wide b) { return compareWide(a, b) > 0; }
inline bool operator==(Wide a, Wide b) { return compareWide(a, b) == 0; }

// Rounds to binary32; a rounded magnitude of 2^128 or more ends the run
// with error 6. Subnormal results are kept.
Single storeSingle(Wide x);
// Rounds to binary64 (no fault: callers check the range first).
double roundToDouble(Wide x);
bool isInfinite(Wide x);

// Square root; -0 gives -0; below zero ends the run with error 5.
Wide sqrtWide(Wide x);
// base^exponent for exponent > 0 and base > 0, 0 or infinite. With t =
// exponent * log2(base): t >= 32767.5 ends the run with error 6, t <=
// -32767.5 gives 0, otherwise 2^t (infinity beyond the Wide range). Base 0
// gives 0; an infinite base ends the run with error 6.
Wide powerWide(Wide base, Wide exponent);
// The largest whole number not above x.
Wide floorWhole(Wide x);

// Round to nearest, ties to even; outside the type's range: error 6.
int16_t roundToInt16(Wide x);
int32_t roundToInt32(Wide x);

// 32-bit integer operations of the index arithmetic.
int32_t divInt32(int32_t dividend, int32_t divisor);  // truncated toward zero
int32_t modInt32(int32_t dividend, int32_t divisor);  // sign of the dividend
int32_t mulInt32(int32_t a, int32_t b);               // low 32 bits, no check
int16_t narrowToInt16(int32_t x);                     // outside: error 6
int32_t addOneInt32(int32_t x);                       // overflow: error 6

// Shorthands for the common statement forms.
inline Wide widen(Wide x) { return x; }

}  // namespace korvanex
