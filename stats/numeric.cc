#include "stats/numeric.h"

#include <cfenv>
#include <cmath>
#include <cstring>

#include "files/run_end.h"

namespace korvanex {
namespace {

// Checks the result of an arithmetic operation on a and b.
long double checked(long double result, long double a, long double b) {
  if (std::isnan(result)) failRun(6);
  if (std::isinf(result) && std::isfinite(a) && std::isfinite(b)) failRun(6);
  return result;
}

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
  if (!std::isfinite(x.v_)) failRun(6);
  const float r = static_cast<float>(x.v_);
  if (std::isinf(r)) failRun(6);
  return r;
}

double roundToDouble(Wide x) { return static_cast<double>(x.v_); }
bool isInfinite(Wide x) { return std::isinf(x.v_); }

Wide sqrtWide(Wide x) {
  if (x.v_ < 0) failRun(5);
  return Wide(std::sqrt(x.v_));
}

Wide powerWide(Wide base, Wide exponent) {
  if (std::isinf(base.v_)) failRun(6);
  if (base.v_ == 0) return Wide(0.0L);
  const long double t = exponent.v_ * std::log2(base.v_);
  if (t >= 32767.5L) failRun(6);
  if (t <= -32767.5L) return Wide(0.0L);
  return Wide(std::pow(base.v_, exponent.v_));
}

Wide floorWhole(Wide x) { return Wide(std::floor(x.v_)); }

int16_t roundToInt16(Wide x) {
  const long double r = std::nearbyint(x.v_);
  if (!(r >= -32768.0L && r <= 32767.0L)) failRun(6);
  return static_cast<int16_t>(r);
}

int32_t roundToInt32(Wide x) {
  const long double r = std::nearbyint(x.v_);
  if (!(r >= -2147483648.0L && r <= 2147483647.0L)) failRun(6);
  return static_cast<int32_t>(r);
}

int32_t divInt32(int32_t dividend, int32_t divisor) {
  if (divisor == 0) failRun(11);
  if (dividend == INT32_MIN && divisor == -1) failRun(6);
  return dividend / divisor;
}

int32_t modInt32(int32_t dividend, int32_t divisor) {
  if (divisor == 0) failRun(11);
  if (divisor == -1) return 0;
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
