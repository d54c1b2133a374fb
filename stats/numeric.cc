#include "stats/numeric.h"

#include <cmath>
#include <cstring>

#include "stats/fault.h"

namespace korvanex {
namespace {

using Value = Wide::Value;
// The questions the fault rules of numeric.h ask of a value, asked here too.
using wide_detail::isInf;
using wide_detail::isNaN;
using wide_detail::magnitude;

// The elementary operations on what a Wide holds, with no fault check: the
// hardware's where that is a long double, the software model's otherwise.
// Every rule below is written once in their terms.
#if KORVANEX_WIDE_IN_HARDWARE
Value constant(double x) { return x; }
Value rawAdd(Value a, Value b) { return a + b; }
Value rawSub(Value a, Value b) { return a - b; }
Value rawMul(Value a, Value b) { return a * b; }
[[maybe_unused]] Value rawDiv(Value a, Value b) { return a / b; }
[[maybe_unused]] Value rawNeg(Value a) { return -a; }
bool rawLess(Value a, Value b) { return a < b; }
bool rawLessEqual(Value a, Value b) { return a <= b; }
bool rawEqual(Value a, Value b) { return a == b; }
Value rawSqrt(Value x) { return std::sqrt(x); }
Value rawFloor(Value x) { return std::floor(x); }
Value rawLog2(Value x) { return std::log2(x); }
// powl is accurate to about an ulp of the 64-bit significand.
Value rawPower(Value base, Value exponent) { return std::pow(base, exponent); }
[[maybe_unused]] Single rawToSingle(Value x) { return static_cast<Single>(x); }
[[maybe_unused]] double rawToDouble(Value x) { return static_cast<double>(x); }
[[maybe_unused]] Value rawFromSingle(Single x) { return x; }
Value rawFromInt32(int32_t x) { return x; }
[[maybe_unused]] Value rawFromUint64(uint64_t x) { return static_cast<Value>(x); }
int64_t rawToInt64(Value whole) { return static_cast<int64_t>(whole); }
#else
// The flags of the software model are not needed: the rules below look at
// the operands and the result, as they do for the hardware.
template <typename Op, typename... Args>
auto withoutFlags(Op op, Args... args) {
  SoftFlags flags;
  return op(args..., flags);
}
Value constant(double x) { return softFromDouble(x); }
Value rawAdd(Value a, Value b) { return withoutFlags(softAdd, a, b); }
Value rawSub(Value a, Value b) { return withoutFlags(softSub, a, b); }
Value rawMul(Value a, Value b) { return withoutFlags(softMul, a, b); }
Value rawDiv(Value a, Value b) { return withoutFlags(softDiv, a, b); }
Value rawNeg(Value a) { return softNeg(a); }
bool rawLess(Value a, Value b) { return softCompare(a, b) < 0; }
bool rawLessEqual(Value a, Value b) { return softCompare(a, b) <= 0; }
bool rawEqual(Value a, Value b) { return softCompare(a, b) == 0; }
Value rawSqrt(Value x) { return withoutFlags(softSqrt, x); }
Value rawFloor(Value x) { return softFloor(x); }
Value rawLog2(Value x) { return withoutFlags(softLog2, x); }
Value rawPower(Value base, Value exponent) {
  return withoutFlags(softPower, base, exponent);
}
Single rawToSingle(Value x) { return withoutFlags(softToFloat, x); }
double rawToDouble(Value x) { return withoutFlags(softToDouble, x); }
Value rawFromSingle(Single x) { return softFromFloat(x); }
Value rawFromInt32(int32_t x) { return softFromInt32(x); }
Value rawFromUint64(uint64_t x) { return softFromUint64(x); }
int64_t rawToInt64(Value whole) {
  int64_t n = 0;
  softRoundToInt64(whole, n);
  return n;
}
#endif

bool rawIsFinite(Value x) { return !isNaN(x) && !isInf(x); }

// Rounds x to a whole number, ties to even, by comparing the fraction with
// one half instead of asking the hardware, so the current rounding mode
// plays no part. x must be finite and below 2^62 in magnitude; then floor,
// the subtraction, the halving and the addition below are exact.
Value roundHalfEven(Value x) {
  const Value half = constant(0.5);
  const Value down = rawFloor(x);
  const Value up = rawAdd(down, constant(1));
  const Value fraction = rawSub(x, down);
  if (rawLess(half, fraction)) return up;
  if (rawLess(fraction, half)) return down;
  const Value halfDown = rawMul(down, half);
  return rawEqual(rawFloor(halfDown), halfDown) ? down : up;
}

// The whole number nearest to x, or error 6 when it lies outside lo..hi.
int64_t roundInRange(Value x, int32_t lo, int32_t hi) {
  // The first test also sends NaN and the infinities to the fault.
  if (!rawLess(magnitude(x), constant(0x1p40))) failRun(6);
  const Value r = roundHalfEven(x);
  if (rawLess(r, rawFromInt32(lo)) || rawLess(rawFromInt32(hi), r)) failRun(6);
  return rawToInt64(r);
}

}  // namespace

#if KORVANEX_WIDE_IN_HARDWARE
Wide Wide::fromBits(uint16_t signAndExponent, uint64_t significand) {
  unsigned char raw[sizeof(long double)] = {};
  std::memcpy(raw, &significand, 8);
  std::memcpy(raw + 8, &signAndExponent, 2);
  long double v;
  std::memcpy(&v, raw, sizeof v);
  return Wide(v);
}

uint16_t Wide::signAndExponent() const {
  unsigned char raw[sizeof(long double)];
  std::memcpy(raw, &v_, sizeof raw);
  uint16_t se;
  std::memcpy(&se, raw + 8, 2);
  return se;
}

uint64_t Wide::significand() const {
  uint64_t m;
  std::memcpy(&m, &v_, 8);
  return m;
}
#else
Wide Wide::fromBits(uint16_t signAndExponent, uint64_t significand) {
  return Wide(SoftExtended(signAndExponent, significand));
}
uint16_t Wide::signAndExponent() const { return v_.signExp(); }
uint64_t Wide::significand() const { return v_.significand(); }
#endif

#if !KORVANEX_WIDE_IN_HARDWARE
// Every binary32, binary64, 32-bit and 64-bit unsigned value is exact in
// the 64-bit significand. (With the hardware these are inline in the
// header.)
Wide widen(Single x) { return Wide(rawFromSingle(x)); }
Wide widen(int32_t x) { return Wide(rawFromInt32(x)); }
Wide widenDouble(double x) { return Wide(constant(x)); }
Wide widenUnsigned(uint64_t x) { return Wide(rawFromUint64(x)); }

// The fault rules are those of wide_detail in numeric.h, as for the hardware.
Wide operator+(Wide a, Wide b) {
  return Wide(wide_detail::checkedResult(rawAdd(a.v_, b.v_), a.v_, b.v_));
}
Wide operator-(Wide a, Wide b) {
  return Wide(wide_detail::checkedResult(rawSub(a.v_, b.v_), a.v_, b.v_));
}
Wide operator*(Wide a, Wide b) {
  return Wide(wide_detail::checkedResult(rawMul(a.v_, b.v_), a.v_, b.v_));
}
Wide multiplyInRange(Wide a, Wide b) { return a * b; }
Wide operator/(Wide a, Wide b) {
  wide_detail::checkDivisor(a.v_, b.v_);
  return Wide(wide_detail::checkedResult(rawDiv(a.v_, b.v_), a.v_, b.v_));
}
Wide operator-(Wide a) { return Wide(rawNeg(a.v_)); }

int compareWide(Wide a, Wide b) {
  return rawLess(a.v_, b.v_) ? -1 : (rawLess(b.v_, a.v_) ? 1 : 0);
}

Single storeSingle(Wide x) {
  wide_detail::checkStorable(x.v_);
  return rawToSingle(x.v_);
}

bool storesAsSingle(Wide x, Single* out) {
  if (!wide_detail::belowSingleOverflow(x.v_)) return false;
  *out = rawToSingle(x.v_);
  return true;
}

double roundToDouble(Wide x) { return rawToDouble(x.v_); }
#endif

Wide sqrtWide(Wide x) {
  if (rawLess(x.v_, constant(0))) failRun(5);
  return Wide(rawSqrt(x.v_));
}

namespace {

// The rules of powerWide short of its error 6: false where it ends the run
// with that error (an infinite base, or t at or above the upper threshold),
// otherwise true with its value in result. Arguments outside the contract
// end the run with error 5 here already.
bool powerBelowThreshold(Value base, Value exponent, Value& result) {
  const Value zero = constant(0);
  if (isNaN(base) || rawLess(base, zero) || !rawLess(zero, exponent)) failRun(5);
  if (isInf(base)) return false;
  if (rawEqual(base, zero)) {
    result = zero;
    return true;
  }
  // t only decides the two thresholds; the value comes from the power
  // routine, accurate to about an ulp of the 64-bit significand. Its
  // overflow to infinity and underflow to subnormal or 0 are no faults here.
  const Value t = rawMul(exponent, rawLog2(base));
  if (rawLessEqual(constant(32767.5), t)) return false;
  result = rawLessEqual(t, constant(-32767.5)) ? zero : rawPower(base, exponent);
  return true;
}

}  // namespace

Wide powerWide(Wide base, Wide exponent) {
  Value result;
  if (!powerBelowThreshold(base.v_, exponent.v_, result)) failRun(6);
  return Wide(result);
}

std::optional<Wide> powerInRange(Wide base, Wide exponent) {
  Value result;
  const Value zero = rawFromInt32(0);
  if (!powerBelowThreshold(base.v_, exponent.v_, result) || !rawIsFinite(result) ||
      rawEqual(result, zero)) {
    return std::nullopt;
  }
  return Wide(result);
}

std::optional<Wide> productInRange(Wide a, Wide b) {
  const Value product = rawMul(a.v_, b.v_);
  if (!rawIsFinite(product) || rawEqual(product, rawFromInt32(0))) return std::nullopt;
  return Wide(product);
}

Wide floorWhole(Wide x) { return Wide(rawFloor(x.v_)); }

int16_t roundToInt16Rounding(Wide x) {
  return static_cast<int16_t>(roundInRange(x.v_, -32768, 32767));
}

int32_t roundToInt32Rounding(Wide x) {
  return static_cast<int32_t>(roundInRange(x.v_, INT32_MIN, INT32_MAX));
}

int32_t divInt32(int32_t dividend, int32_t divisor) {
  if (divisor == 0) failRun(11);
  if (dividend == INT32_MIN && divisor == -1) failRun(6);
  return dividend / divisor;
}

int32_t modInt32(int32_t dividend, int32_t divisor) {
  if (divisor == 0) failRun(11);
  if (divisor == -1) return 0;  // INT32_MIN % -1 would overflow
  return dividend % divisor;
}

int32_t mulInt32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int16_t narrowToInt16(int32_t x) {
  if (x < -32768 || x > 32767) failRun(6);
  return static_cast<int16_t>(x);
}

int32_t addOneInt32(int32_t x) {
  if (x == INT32_MAX) failRun(6);
  return x + 1;
}

}  // namespace korvanex
