// The powers of ten by which number parsing scales its mantissa: one factor
// for each non-zero octal digit d (1..7) of the power, at weight 8^k
// (k = 0, 1, 2), for positive and negative powers.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "stats/numeric.h"

namespace korvanex {

// The Wide value nearest to 10^(d * 8^k), or to 10^-(d * 8^k) when negative
// is set; k in 0..2, d in 1..7.
Wide powerOfTenFactor(bool negative, int k, int d);

// M * 10^P in Wide, |P| below 8^3: M times the factor of each non-zero
// octal digit of |P|, from the lowest up, each product rounded to the
// 64-bit significand.
Wide scaleByPowerOfTen(uint64_t mantissa, int power);
// scaleByPowerOfTen(mantissa, -magnitude) for a mantissa below 2^63 and a
// magnitude below 64, whose two products stay far inside the Wide range:
// without the checks that cannot fail there.
Wide scaleDown(uint64_t mantissa, unsigned magnitude);
// roundToDouble(scaleDown(mantissa, magnitude)) for a mantissa in
// [2^56, 2^60) and a magnitude below 64, mostly without the Wide steps:
// true, with that value, where a product in binary64 shows it; false
// where the product lies too near a midpoint between binary64 values.
inline bool quickScaleDown(uint64_t mantissa, unsigned magnitude, double* value);
// The same value for the same operands, by quickScaleDown where it can
// tell, else by the Wide steps.
inline double scaleDownToDouble(uint64_t mantissa, unsigned magnitude);

// For each magnitude below 64, the exact product F of the two factors that
// scaleDown multiplies by, in the parts quickScaleDown takes: F cut to its
// 27 leading bits, times 2^34 (exact); the rest of F, times 2^34, rounded
// to binary64; and F rounded to binary64.
struct ScaleDownProducts {
  double head[64], rest[64], whole[64];
};
extern const ScaleDownProducts kScaleDownProducts;

// Why the product in binary64 gives the same value as the Wide steps.
// Let M in [2^56, 2^60) be the mantissa, P = M * F the exact product,
// a = M div 2^34 < 2^26 and b = M mod 2^34, both exact in binary64, and
// F = B + D with B the 27 leading bits of F, 0 <= D < 2^-26 F. Then
//   P = a * 2^34 B + a * 2^34 D + b * F,
// and with u = 2^-53:
// - h = a * head is exact: 26 bits times 27 bits;
// - x = a * rest: a * 2^34 D < 2^-26 P, within two roundings (rest, the
//   product): error below 2^-77.99 P;
// - y = b * whole: b * F < 2^34 F <= 2^-22 P, within two roundings: error
//   below 2^-73.99 P;
// - t = x + y below 2^-21.9 P, rounded: error below 2^-74.9 P;
// so |h + t - P| < 2^-73 P. Since t is far below h, hi = h + t rounded and
// lo = (h - hi) + t give hi + lo = h + t exactly, hi the binary64 value
// nearest to it. The Wide steps round M * F0 and then that times F1 to 64
// bits, each within a relative 2^-64 of the exact product, so their result
// W is within 2^-62.99 P of P, and within 2^-62.9 P of hi + lo. Let
// hi be in [2^k, 2^(k+1)), U = 2^(k-52) its unit in the last place, and V
// the distance to its neighbour on the side of lo: U, or U/2 below hi =
// 2^k (the unit of that neighbour, where the sign of lo is set). Then
// |W - (hi + lo)| < V * 2^-9.8: hi + lo <= 2^(k+1), and below 2^k where V
// is U/2. Every value strictly within V/2 of hi on that side, and within
// U/4 on the other, rounds to hi. Where |lo| < V (1/2 - 2^-9), W lies
// there and rounds to hi: the value is hi. Elsewhere, about one product
// in 250, the Wide steps give it.
// Throughout, P lies between 2^-154 and 2^60: every value and part is a
// normal binary64 number, and U is one too. (Short plain numbers come with
// mantissas in [10^17, 10^18) and magnitudes 10 to 25.)
//
// This needs each binary64 operation rounded once, to binary64 (no wider
// evaluation, no fused multiply-add), which -ffp-contract=off and SSE2 or
// any 64-bit IEEE unit give.
inline bool quickScaleDown(uint64_t mantissa, unsigned magnitude, double* value) {
#if FLT_EVAL_METHOD == 0
  const ScaleDownProducts& f = kScaleDownProducts;
  // Through int64_t: the conversion of a signed integer is one instruction.
  const double a = static_cast<double>(static_cast<int64_t>(mantissa >> 34));
  const double b = static_cast<double>(static_cast<int64_t>(mantissa & ((uint64_t{1} << 34) - 1)));
  const double h = a * f.head[magnitude];
  const double t = b * f.whole[magnitude] + a * f.rest[magnitude];
  const double hi = h + t;
  const double lo = (h - hi) + t;
  // The unit of hi, or of the value below it where lo is negative.
  const uint64_t side = std::bit_cast<uint64_t>(hi) - (std::bit_cast<uint64_t>(lo) >> 63);
  const double unit = std::bit_cast<double>((side & 0x7FF0000000000000u) - (uint64_t{52} << 52));
  *value = hi;
  return std::fabs(lo) < unit * (0x1p-1 - 0x1p-9);
#else
  static_cast<void>(mantissa);
  static_cast<void>(magnitude);
  static_cast<void>(value);
  return false;
#endif
}

// The Wide steps of scaleDownToDouble, out of the way of the quick one.
[[gnu::noinline]] double scaleDownInWide(uint64_t mantissa, unsigned magnitude);

inline double scaleDownToDouble(uint64_t mantissa, unsigned magnitude) {
  if (double value; quickScaleDown(mantissa, magnitude, &value)) [[likely]] return value;
  return scaleDownInWide(mantissa, magnitude);
}

}  // namespace korvanex
