#include "stats/numeric.h"

#include <cmath>
#include <cstring>

#include "files/run_end.h"

namespace korvanex {
namespace {

// The fault rules of + - * /: a NaN result can only come from an invalid
// operation (operands are never NaN once stored), an infinite result from
// finite operands is an overflow. Both end the run with error 6.
long double checked(long double result, long double a, long double b) {
  if (std::isnan(result)) failRun(6);
  if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) failRun(6);
  return result;
}

// Rounds x to a whole number, ties to even, by comparing the fraction with
// one half instead of asking the hardware, so the current rounding mode
// plays no part. x must be finite and below 2^62 in magnitude; then floor,
// the subtraction and the addition below are exact.
long double roundHalfEven(long double x) {
  const long double down = std::floor(x);
  const long double fraction = x - down;
  if (fraction > 0.5L) return down + 1;
  if (fraction < 0.5L) return down;
  return std::fmod(down, 2.0L) == 0 ? down : down + 1;
}

// The whole number nearest to x, or error 6 when it lies outside lo..hi.
long double roundInRange(long double x, long double lo, long double hi) {
  // The first test also sends NaN and the infinities to the fault.
  if (!(std::fabs(x) < 0x1p40L)) failRun(6);
  const long double r = roundHalfEven(x);
  if (r < lo || r > hi) failRun(6);
  return r;
}

// The smallest magnitude that rounds to 2^128 in binary32: halfway between
// the largest finite Single and 2^128, where the tie goes to the even 2^128.
constexpr long double kSingleOverflow = 0x1p128L - 0x1p103L;

}  // namespace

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

// Every binary32, binary64, 32-bit and 64-bit unsigned value is exact in
// the 64-bit significand.
Wide widen(Single x) { return Wide(static_cast<long double>(x)); }
Wide widen(int32_t x) { return Wide(static_cast<long double>(x)); }
Wide widenDouble(double x) { return Wide(static_cast<long double>(x)); }
Wide widenUnsigned(uint64_t x) { return Wide(static_cast<long double>(x)); }

Wide operator+(Wide a, Wide b) { return Wide(checked(a.v_ + b.v_, a.v_, b.v_)); }
Wide operator-(Wide a, Wide b) { return Wide(checked(a.v_ - b.v_, a.v_, b.v_)); }
Wide operator*(Wide a, Wide b) { return Wide(checked(a.v_ * b.v_, a.v_, b.v_)); }
Wide operator/(Wide a, Wide b) {
  if (b.v_ == 0) failRun(a.v_ == 0 || std::isnan(a.v_) ? 6 : 11);
  return Wide(checked(a.v_ / b.v_, a.v_, b.v_));
}
Wide operator-(Wide a) { return Wide(-a.v_); }

int compareWide(Wide a, Wide b) { return a.v_ < b.v_ ? -1 : (a.v_ > b.v_ ? 1 : 0); }

Single storeSingle(Wide x) {
  // Checked before the conversion, which is undefined beyond the range.
  if (!(std::fabs(x.v_) < kSingleOverflow)) failRun(6);
  return static_cast<Single>(x.v_);
}

double roundToDouble(Wide x) { return static_cast<double>(x.v_); }
bool isInfinite(Wide x) { return std::isinf(x.v_); }

Wide sqrtWide(Wide x) {
  if (x.v_ < 0) failRun(5);
  return Wide(std::sqrt(x.v_));
}

Wide powerWide(Wide base, Wide exponent) {
  if (std::isnan(base.v_) || base.v_ < 0 || !(exponent.v_ > 0)) failRun(5);
  if (std::isinf(base.v_)) failRun(6);
  if (base.v_ == 0) return Wide(0.0L);
  // t only decides the two thresholds; the value comes from powl, which is
  // accurate to about an ulp of the 64-bit significand. Its overflow to
  // infinity and underflow to subnormal or 0 are no faults here.
  const long double t = exponent.v_ * std::log2(base.v_);
  if (t >= 32767.5L) failRun(6);
  if (t <= -32767.5L) return Wide(0.0L);
  return Wide(std::pow(base.v_, exponent.v_));
}

Wide floorWhole(Wide x) { return Wide(std::floor(x.v_)); }

int16_t roundToInt16(Wide x) {
  return static_cast<int16_t>(roundInRange(x.v_, -32768.0L, 32767.0L));
}

int32_t roundToInt32(Wide x) {
  return static_cast<int32_t>(roundInRange(x.v_, -2147483648.0L, 2147483647.0L));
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
