// The numeric model: every stored number is a Single (IEEE binary32), every
// expression is evaluated in Wide (the 80-bit extended format, 64-bit
// significand, round to nearest even) and rounded to Single once, when
// stored. Faults end the run with the numbered error of each operation;
// every fault is found by an explicit check, none by a trap.
//
// On x86-64 `long double` is that format in hardware: g++ does every long
// double operation on the x87 unit, which Linux runs at 64-bit precision and
// round-to-nearest. -ffp-contract=off keeps any multiply-add unfused. Check:
//   g++ -std=c++20 -O2 -ffp-contract=off -I. -S stats/numeric.cc -o - |
//     grep -cE '\sf(add|sub|mul|div)[rp]*\s'   (non-zero: x87 arithmetic;
//     and no 'addsd'/'mulsd' among the Wide operations)
// and the test WideArithmetic.RoundsToTheSixtyFourBitSignificand, which
// fails under any narrower precision or other rounding.
//
// Elsewhere (arm64, where long double is binary128), or when the build
// defines KORVANEX_SOFT_WIDE, a Wide holds the software model of
// stats/soft_extended.h, which gives the same bits for every operation. The
// fault rules (wide_detail below) are written once for both.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "stats/fault.h"

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && !defined(KORVANEX_SOFT_WIDE)
#define KORVANEX_WIDE_IN_HARDWARE 1
#else
#define KORVANEX_WIDE_IN_HARDWARE 0
#include "stats/soft_extended.h"
#endif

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
  // fromBits of a positive normal number (exponent 1 to 0x7FFE), made at
  // compile time, for tables of constants.
  static consteval Wide fromPositiveBits(uint16_t exponent, uint64_t significand);
  uint16_t signAndExponent() const;
  uint64_t significand() const;

  friend Wide widen(Single x);
  friend Wide widen(int32_t x);
  friend Wide widenDouble(double x);
  friend Wide widenUnsigned(uint64_t x);
  friend Wide operator+(Wide a, Wide b);
  friend Wide operator-(Wide a, Wide b);
  friend Wide operator*(Wide a, Wide b);
// a * b where the caller knows both finite and the product within the Wide
// range, so that no check can fail: the same rounding, without the checks.
Wide multiplyInRange(Wide a, Wide b);
  friend Wide multiplyInRange(Wide a, Wide b);
  friend Wide operator/(Wide a, Wide b);
  friend Wide operator-(Wide a);
  friend int compareWide(Wide a, Wide b);
  friend Single storeSingle(Wide x);
  friend bool storesAsSingle(Wide x, Single* out);
  friend double roundToDouble(Wide x);
  friend Wide sqrtWide(Wide x);
  friend Wide powerWide(Wide base, Wide exponent);
  friend std::optional<Wide> powerInRange(Wide base, Wide exponent);
  friend std::optional<Wide> productInRange(Wide a, Wide b);
  friend Wide floorWhole(Wide x);
  friend int16_t roundToInt16Rounding(Wide x);
  friend int32_t roundToInt32Rounding(Wide x);
  friend bool wholeInt32(Wide x, int32_t* out);

  // What a Wide is held in.
#if KORVANEX_WIDE_IN_HARDWARE
  using Value = long double;
#else
  using Value = SoftExtended;
#endif

 private:
  explicit constexpr Wide(Value v) : v_(v) {}
  Value v_{};
};

consteval Wide Wide::fromPositiveBits(uint16_t exponent, uint64_t significand) {
#if KORVANEX_WIDE_IN_HARDWARE
  // The significand is exact in a long double, and so is each halving or
  // doubling of a normal number on its way to the exponent.
  long double v = static_cast<long double>(significand);
  for (int e = exponent - 16383 - 63; e > 0; --e) v *= 2;
  for (int e = exponent - 16383 - 63; e < 0; ++e) v /= 2;
  return Wide(v);
#else
  return Wide(SoftExtended(exponent, significand));
#endif
}

#if KORVANEX_WIDE_IN_HARDWARE
static_assert(std::numeric_limits<long double>::is_iec559 &&
                  std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::min_exponent == -16381,
              "Wide needs the 80-bit extended format as long double");
#endif

// The fault rules of the Wide operations, each written once: the inline
// operations of the hardware at the end of this header and the software
// model's in numeric.cc both apply them to what a Wide holds.
namespace wide_detail {
using Value = Wide::Value;

// The smallest magnitude that rounds to 2^128 in binary32: halfway between
// the largest finite Single and 2^128, where the tie goes to the even 2^128.
// Exact in binary64 and in Wide.
inline constexpr double kSingleOverflow = 0x1p128 - 0x1p103;

// What the rules ask of a value.
#if KORVANEX_WIDE_IN_HARDWARE
inline bool isNaN(Value x) { return std::isnan(x); }
inline bool isInf(Value x) { return std::isinf(x); }
inline bool isFinite(Value x) { return std::isfinite(x); }
inline bool isZero(Value x) { return x == 0; }  // -0 too
inline Value magnitude(Value x) { return std::fabs(x); }
inline bool belowSingleOverflow(Value x) {
  return magnitude(x) < static_cast<long double>(kSingleOverflow);
}
#else
inline bool isNaN(Value x) { return x.isNaN(); }
inline bool isInf(Value x) { return x.isInfinite(); }
inline bool isFinite(Value x) { return x.isFinite(); }
inline bool isZero(Value x) { return softCompare(x, SoftExtended()) == 0; }  // -0 too
inline Value magnitude(Value x) {
  return SoftExtended(static_cast<uint16_t>(x.signExp() & SoftExtended::kExponentMask),
                      x.significand());
}
inline bool belowSingleOverflow(Value x) {
  return softCompare(magnitude(x), softFromDouble(kSingleOverflow)) < 0;
}
#endif

// + - * /, the result r of the operands a and b: a NaN result can only come
// from an invalid operation (operands are never NaN once stored), an
// infinite result from finite operands is an overflow. Both end the run
// with error 6.
inline Value checkedResult(Value r, Value a, Value b) {
  if (__builtin_expect(isNaN(r) || (isInf(r) && isFinite(a) && isFinite(b)), 0)) failRun(6);
  return r;
}
// a / b, before the division: a divisor of zero (or -0) ends the run with
// error 11, or with error 6 when a is 0 or NaN (an invalid operation).
inline void checkDivisor(Value a, Value b) {
  if (__builtin_expect(isZero(b), 0)) failRun(isZero(a) || isNaN(a) ? 6 : 11);
}
// storeSingle, before the conversion, which is undefined beyond the range:
// a magnitude that rounds to 2^128 or more (infinity and NaN included) ends
// the run with error 6.
// (Always inlined: left to the compiler, the x87 code of the statistics
// around it grows by register exchanges.)
[[gnu::always_inline]] inline void checkStorable(Value x) {
  if (__builtin_expect(!belowSingleOverflow(x), 0)) failRun(6);
}
}  // namespace wide_detail

// Exact conversions into Wide.
Wide widen(Single x);
Wide widen(int32_t x);
Wide widenDouble(double x);
Wide widenUnsigned(uint64_t x);

// Arithmetic rounded to the 64-bit significand. A result beyond the Wide
// range from finite operands, or an invalid operation (0/0, 0 times
// infinity, infinity minus infinity, infinity/infinity), ends the run with
// error 6; a non-zero value divided by zero with error 11. Results below
// the normal range become subnormal or zero without a fault; an infinite
// operand with a finite one gives infinity or 0 without a fault.
Wide operator+(Wide a, Wide b);
Wide operator-(Wide a, Wide b);
Wide operator*(Wide a, Wide b);
Wide operator/(Wide a, Wide b);
Wide operator-(Wide a);  // exact; turns 0 into -0 and back

// -1, 0 or 1; -0 equals 0.
int compareWide(Wide a, Wide b);
inline bool operator<(Wide a, Wide b) { return compareWide(a, b) < 0; }
inline bool operator>(Wide a, Wide b) { return compareWide(a, b) > 0; }
inline bool operator<=(Wide a, Wide b) { return compareWide(a, b) <= 0; }
inline bool operator>=(Wide a, Wide b) { return compareWide(a, b) >= 0; }
inline bool operator==(Wide a, Wide b) { return compareWide(a, b) == 0; }

// Rounds to binary32, ties to even; a rounded magnitude of 2^128 or more
// (infinity and NaN included) ends the run with error 6. Results below the
// normal range become subnormal Singles or zero without a fault.
//   1 + 2^-24 -> 1   1 + 3 * 2^-24 -> 1 + 2^-22   2^128 - 2^103 -> error 6
Single storeSingle(Wide x);
// storeSingle where it does not end the run: false, and *out untouched,
// where it would.
bool storesAsSingle(Wide x, Single* out);
// Rounds to binary64 (no fault: callers check the range first).
double roundToDouble(Wide x);

// Square root rounded to the 64-bit significand; -0 gives -0; an argument
// below zero ends the run with error 5.
Wide sqrtWide(Wide x);
// base^exponent, called with exponent > 0 and a base that is > 0, 0 or
// infinite. With t = exponent * log2(base): t >= 32767.5 ends the run with
// error 6, t <= -32767.5 gives 0, otherwise 2^t (infinity beyond the Wide
// range, subnormal or 0 below it, without a fault). Base 0 gives 0; an
// infinite base ends the run with error 6. A negative base or an exponent
// that is not above zero is outside the contract and ends the run with
// error 5.
Wide powerWide(Wide base, Wide exponent);
// For a caller that has another way to go where the extended range ends:
// powerWide(base, exponent) when that is finite and not 0 (a subnormal
// result included); nothing, instead of error 6, where powerWide would end
// the run with error 6 or give infinity or 0. Same thresholds and same
// value as powerWide; error 5 outside its contract as there.
//   2 ^ 16383 -> 2^16383   2 ^ 16384 -> nothing (infinity)
//   2 ^ 32767.5 -> nothing (error 6)   0.5 ^ 16383 -> 2^-16383 (subnormal)
//   0.5 ^ 16446 -> nothing (0)
std::optional<Wide> powerInRange(Wide base, Wide exponent);
// a * b when that is finite and not 0; nothing, instead of error 6, where
// the product overflows, is infinite or invalid, or underflows to 0.
std::optional<Wide> productInRange(Wide a, Wide b);
// The largest whole number not above x (infinity stays infinity).
Wide floorWhole(Wide x);

// Round to nearest, ties to even, whatever the current rounding mode; a
// result outside the type's range ends the run with error 6.
//   2.5 -> 2   3.5 -> 4   -2.5 -> -2   32767.5 -> error 6 (rounds to 32768)
int16_t roundToInt16(Wide x);
int32_t roundToInt32(Wide x);
// The same for any argument, whole or not (roundToInt16 and roundToInt32
// take a shorter way for whole numbers).
int16_t roundToInt16Rounding(Wide x);
int32_t roundToInt32Rounding(Wide x);

// 32-bit integer operations of the index arithmetic.
// Quotient truncated toward zero; divisor 0: error 11; INT32_MIN / -1:
// error 6.
int32_t divInt32(int32_t dividend, int32_t divisor);
// Remainder of the truncated division, with the sign of the dividend;
// divisor 0: error 11.
int32_t modInt32(int32_t dividend, int32_t divisor);
int32_t mulInt32(int32_t a, int32_t b);  // low 32 bits, no check
int16_t narrowToInt16(int32_t x);        // outside -32768..32767: error 6
int32_t addOneInt32(int32_t x);          // INT32_MAX: error 6

#if KORVANEX_WIDE_IN_HARDWARE
// The operations that every statistic and every value runs through, inline
// where the hardware does the arithmetic: each is one x87 operation and the
// checks of its fault rule, the fault itself out of line.
namespace wide_detail {
// 1.5 * 2^63: for a whole x below 2^62 in magnitude, x + kWholeShift is
// exact and its significand is the integer x + kWholeShift; for any other
// x it is not x again after the shift back, in every rounding mode.
inline constexpr long double kWholeShift = 0x1.8p63L;
inline constexpr uint64_t kWholeShiftBits = 3ull << 62;
}  // namespace wide_detail

inline Wide widen(Single x) { return Wide(x); }
inline Wide widen(int32_t x) { return Wide(x); }
inline Wide widenDouble(double x) { return Wide(x); }
inline Wide widenUnsigned(uint64_t x) { return Wide(static_cast<long double>(x)); }
inline Wide operator+(Wide a, Wide b) {
  return Wide(wide_detail::checkedResult(a.v_ + b.v_, a.v_, b.v_));
}
inline Wide operator-(Wide a, Wide b) {
  return Wide(wide_detail::checkedResult(a.v_ - b.v_, a.v_, b.v_));
}
inline Wide operator*(Wide a, Wide b) {
  return Wide(wide_detail::checkedResult(a.v_ * b.v_, a.v_, b.v_));
}
inline Wide multiplyInRange(Wide a, Wide b) { return Wide(a.v_ * b.v_); }
inline Wide operator/(Wide a, Wide b) {
  wide_detail::checkDivisor(a.v_, b.v_);
  return Wide(wide_detail::checkedResult(a.v_ / b.v_, a.v_, b.v_));
}
inline Wide operator-(Wide a) { return Wide(-a.v_); }
inline int compareWide(Wide a, Wide b) { return a.v_ < b.v_ ? -1 : (b.v_ < a.v_ ? 1 : 0); }
inline Single storeSingle(Wide x) {
  wide_detail::checkStorable(x.v_);
  return static_cast<Single>(x.v_);
}
inline bool storesAsSingle(Wide x, Single* out) {
  if (!wide_detail::belowSingleOverflow(x.v_)) return false;
  *out = static_cast<Single>(x.v_);
  return true;
}
inline double roundToDouble(Wide x) { return static_cast<double>(x.v_); }

// The whole number x is, when it is one below 2^31 in magnitude: the common
// case of an index or a count, taken without a change of rounding mode.
inline bool wholeInt32(Wide x, int32_t* out) {
  if (!(std::fabs(x.v_) < 0x1p31L)) return false;
  const long double shifted = x.v_ + wide_detail::kWholeShift;
  if (shifted - wide_detail::kWholeShift != x.v_) return false;
  uint64_t significand;
  std::memcpy(&significand, &shifted, sizeof significand);
  *out = static_cast<int32_t>(static_cast<int64_t>(significand - wide_detail::kWholeShiftBits));
  return true;
}
inline int16_t roundToInt16(Wide x) {
  int32_t i;
  if (wholeInt32(x, &i) && i >= -32768 && i <= 32767) return static_cast<int16_t>(i);
  return roundToInt16Rounding(x);
}
inline int32_t roundToInt32(Wide x) {
  int32_t i;
  if (wholeInt32(x, &i)) return i;
  return roundToInt32Rounding(x);
}
#else
inline int16_t roundToInt16(Wide x) { return roundToInt16Rounding(x); }
inline int32_t roundToInt32(Wide x) { return roundToInt32Rounding(x); }
#endif


// storeSingle(widen(a) + widen(b)), in one binary32 addition where that
// gives the same Single: the sum of two Singles rounded to the 64-bit
// significand and then to 24 bits is the sum rounded to 24 bits at once
// (64 >= 2 * 24 + 2, so the first rounding never moves it across a
// midpoint of Singles), and since 2^128 - 2^103 is a Wide, the Wide sum
// reaches it exactly when the sum itself does, which is when the binary32
// addition gives infinity. Subnormal sums are exact in both. A result that
// is not finite goes the Wide way, so that it ends the run with the error
// and at the place of the Wide sum.
static_assert(FLT_EVAL_METHOD == 0, "a + b of two Singles must be a binary32 addition");
inline Single addSingles(Single a, Single b) {
  const Single sum = a + b;
  if (__builtin_expect(!std::isfinite(sum), 0)) return storeSingle(widen(a) + widen(b));
  return sum;
}
// storeSingle(widen(sum) + widen(1.0f) / widen(x)), the step of a sum of
// reciprocals, with only the checks that can fail: for finite Singles with
// x not zero, 1/x lies between 2^-128 and 2^149 in magnitude and sum + 1/x
// far inside the Wide range, so neither operation can overflow or be
// invalid, and only the store can end the run (error 6, at its place).
[[gnu::always_inline]] inline Single addReciprocal(Single sum, Single x) {
#if KORVANEX_WIDE_IN_HARDWARE
  if (std::isfinite(sum) && std::isfinite(x) && x != 0.0f) {
    const long double total = static_cast<long double>(sum) + 1.0L / static_cast<long double>(x);
    wide_detail::checkStorable(total);
    return static_cast<Single>(total);
  }
#endif
  return storeSingle(widen(sum) + widen(1.0f) / widen(x));
}
// storeSingle(widenDouble(x)) where it does not end the run: false, and
// *out untouched, where it would. A binary64 is exact in Wide and the
// bound 2^128 - 2^103 exact in both, so the test and the one rounding can
// be made on the binary64 itself.
inline bool doubleStoresAsSingle(double x, Single* out) {
  if (!(std::fabs(x) < wide_detail::kSingleOverflow)) return false;
  *out = static_cast<Single>(x);
  return true;
}
// storeSingle(widen(sum) + widen(1.0f) / widen(x)) for a finite sum and a
// finite x not zero, in binary32 and binary64 alone, where that is sure to
// give the same Single: true and *out; false, and *out untouched, where it
// cannot be sure (near a midpoint of Singles, where sum cancels most of
// 1/x, where the result would reach 2^128 - 2^103).
//
// The Single is sum + 1/x in binary32, with 1/x rounded to Single: one
// addition, all that a running sum waits for. It is checked against d,
// sum + q in binary64 with q the binary64 quotient. With y the exact sum
// of sum and the Wide quotient r: |r - q| <= (1/2 + 2^-11) ulp(q), as both
// lie within half an ulp of 1/x; where |d| >= |q| / 2, ulp(q) <= 2 ulp(d),
// and so |y - d| < 1.51 ulp(d). From a normal Single it is 2^28 binary64
// steps to the midpoint with either neighbour, where the rounding to
// Single turns (below a power of two too, where the steps are half as
// wide), and for values of one sign the difference of their bit patterns
// counts the steps; a subnormal Single has more room than 2^28 steps, a
// zero none. So where d is at most kQuickRoom steps from the Single, it is
// 8 steps or more from either midpoint, steps of its own binade, y lies
// more than 6 steps inside, and y rounded to the 64-bit significand too
// (2^11 of its ulps make a step): that rounds to the Single, which is
// below 2^128 - 2^103. Where the check fails, the binary32 sum was wrong
// or too near a midpoint to tell: y came within half a Single ulp of 1/x
// of a midpoint, as it does at the first values of a sum, where 1/x is not
// small against it, and rarely after.
namespace wide_detail {
inline constexpr uint64_t kQuickRoom = (uint64_t{1} << 28) - 8;
inline constexpr double kLargestSingle = FLT_MAX;
}  // namespace wide_detail
[[gnu::always_inline]] inline bool quickReciprocalAdded(Single sum, Single x, Single* out) {
  using wide_detail::kLargestSingle;
  const double q = 1.0 / static_cast<double>(x);
  // Beyond the Single range (x subnormal) the sum cannot pass the check.
  const Single near = static_cast<Single>(std::min(std::max(q, -kLargestSingle), kLargestSingle));
  const Single total = sum + near;
  const double d = static_cast<double>(sum) + q;
  const uint64_t apart = std::bit_cast<uint64_t>(d) -
                         std::bit_cast<uint64_t>(static_cast<double>(total)) +
                         wide_detail::kQuickRoom;
  if (apart > 2 * wide_detail::kQuickRoom || !(std::fabs(d + d) >= std::fabs(q))) return false;
  *out = total;
  return true;
}
// addReciprocal where it does not end the run: false, and *out untouched,
// where it would, for a finite sum and a finite x not zero, which the
// caller has made sure of. The quick step where it can tell, else the Wide
// one.
[[gnu::always_inline]] inline bool finiteReciprocalAdded(Single sum, Single x, Single* out) {
#if KORVANEX_WIDE_IN_HARDWARE
  if (__builtin_expect(quickReciprocalAdded(sum, x, out), 1)) return true;
  const long double total = static_cast<long double>(sum) + 1.0L / static_cast<long double>(x);
  if (!wide_detail::belowSingleOverflow(total)) return false;
  *out = static_cast<Single>(total);
  return true;
#else
  return storesAsSingle(widen(sum) + widen(1.0f) / widen(x), out);
#endif
}
// compareWide(widen(x), widen(0.0f)) without the widening: a NaN compares
// equal to every value there, and so it does here.
inline bool singleIsZero(Single x) { return !(x < 0.0f || x > 0.0f); }

}  // namespace korvanex
