/*
 * Turns quotients of whole numbers of any size into floating point, and builds an exact harmonic
 * mean on that. quotientBits divides and records whether a remainder is left; nearestDouble uses
 * that flag to round in a single step, and nearestQuotient joins the two. exactHarmonicMean sums
 * reciprocals as one integer fraction over sorted keys from reciprocalKey, so its division at the
 * end is where rounding happens.
 */
#include "stats/exact_numbers.h"

#include <numeric>

namespace korvanex {

QuotientBits quotientBits(Natural dividend, Natural divisor, int count) {
  // Aligned to the same length, then 1 <= dividend / divisor < 2.
  int exponent = dividend.bitLength() - divisor.bitLength();
  if (exponent > 0) {
    divisor.shiftLeft(exponent);
  } else {
    dividend.shiftLeft(-exponent);
  }
  // Equal lengths leave the ratio between 1/2 and 2; doubling a smaller dividend makes the first
  // bit a 1. For 1/3 with count 3, 4/3 at exponent -2 gives bits 101 and exponent -4: 5/16,
  // inexact.
  if (dividend < divisor) {
    dividend.shiftLeft(1);
    --exponent;
  }
  QuotientBits q;
  // The dividend stays below twice the divisor, so one subtraction a step is enough.
  for (int i = 0; i < count; ++i) {
    q.bits <<= 1;
    if (dividend >= divisor) {
      dividend.subtract(divisor);
      q.bits |= 1;
    }
    dividend.shiftLeft(1);
  }
  q.exponent = exponent - (count - 1);
  q.inexact = !dividend.isZero();
  return q;
}

double nearestDouble(unsigned __int128 bits, int exponent, bool inexact) {
  if (bits == 0) return 0;
  const uint64_t high = static_cast<uint64_t>(bits >> 64);
  const int length = high != 0 ? 128 - std::countl_zero(high)
                               : 64 - std::countl_zero(static_cast<uint64_t>(bits));
  const int top = exponent + length - 1;
  // Near the bottom of the range fewer than 53 bits survive: a top place of -1060 keeps 15.
  const int lowest = std::max(top - 52, -1074);  // the place of the last bit kept
  const int dropped = lowest - exponent;
  if (dropped <= 0) {
    // At most 53 bits from 2^-1074 on: exact (or beyond the range).
    return std::ldexp(static_cast<double>(static_cast<uint64_t>(bits)), exponent);
  }
  // Shifting a 128-bit value by 128 or more is undefined, hence the guards here and below.
  uint64_t kept = dropped >= 128 ? 0 : static_cast<uint64_t>(bits >> dropped);
  const int halfPlace = dropped - 1;
  const bool half = halfPlace < 128 && ((bits >> halfPlace) & 1) != 0;
  const bool below =
      inexact ||
      (halfPlace >= 128 ? bits != 0
                        : (bits & ((static_cast<unsigned __int128>(1) << halfPlace) - 1)) != 0);
  // A tail of exactly half goes to the even neighbour; anything below it, even just the inexact
  // flag, forces it up.
  if (half && (below || (kept & 1) != 0)) ++kept;  // 2^53 at most: still exact
  return std::ldexp(static_cast<double>(kept), lowest);
}

double nearestDoubleOf(const Natural& magnitude, int exponent) {
  if (magnitude.isZero()) return 0;
  return nearestQuotient(magnitude, Natural(1), exponent);
}

double nearestQuotient(const Natural& dividend, const Natural& divisor, int exponent) {
  if (dividend.isZero()) return 0;
  // 53 bits to keep, the half bit and one more; inexact stands for the rest.
  const QuotientBits q = quotientBits(dividend, divisor, 55);
  return nearestDouble(q.bits, q.exponent + exponent, q.inexact);
}

long double quotient64(const Natural& dividend, const Natural& divisor, int exponent) {
  if (dividend.isZero()) return 0;
  const QuotientBits q = quotientBits(dividend, divisor, 64);
  return std::ldexp(static_cast<long double>(static_cast<uint64_t>(q.bits)), q.exponent + exponent);
}

Natural unitsOf(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  Natural n((bits & 0xfffffffffffff) | (field == 0 ? 0 : uint64_t{1} << 52));
  // Fields 0 and 1 share the unit 2^-1074, so neither shifts. 1.0 has field 1023 and becomes 2^52
  // shifted by 1022, or 2^1074.
  n.shiftLeft(field == 0 ? 0 : field - 1);
  return n;
}

namespace {
constexpr int kKeyOffset = 1023;  // the largest e of a double's odd 2^e
constexpr int kOddShift = 13;     // 1023 - e (0 .. 2097) and the sign below odd
}  // namespace

ReciprocalKey reciprocalKey(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  const uint64_t significand = (bits & 0xfffffffffffff) | (field == 0 ? 0 : uint64_t{1} << 52);
  // Moving the trailing zeros into the exponent leaves the odd part: 6 becomes 3 2^1. Zero has no
  // odd part and would make the shift below 64 bits wide.
  const int zeros = std::countr_zero(significand);
  const int exponent = (field == 0 ? 1 : field) - 1075 + zeros;
  return static_cast<ReciprocalKey>(significand >> zeros) << kOddShift |
         static_cast<ReciprocalKey>(kKeyOffset - exponent) << 1 | (bits >> 63);
}

std::optional<double> exactHarmonicMean(std::vector<ReciprocalKey>& keys, uint64_t count) {
  // Both inner loops rely on equal odds, and equal keys within them, being adjacent.
  std::sort(keys.begin(), keys.end());
  // The sum is (positive - negative) / (multiple 2^1023).
  Natural multiple(1);
  Natural positive;
  Natural negative;
  for (size_t i = 0; i < keys.size();) {
    const auto odd = static_cast<uint64_t>(keys[i] >> kOddShift);
    Natural up;
    Natural down;
    while (i < keys.size() && keys[i] >> kOddShift == odd) {
      size_t end = i;
      while (end < keys.size() && keys[end] == keys[i]) ++end;
      ((keys[i] & 1) != 0 ? down : up)
          .addShifted(end - i, static_cast<int>((keys[i] >> 1) & ((1 << (kOddShift - 1)) - 1)));
      i = end;
    }
    // A cancelled group is skipped before it can enlarge the multiple.
    if (up == down) continue;
    const auto [coefficient, below] = difference(std::move(up), std::move(down));
    // a / multiple + c / odd = (a grow + c multiple / g) / (multiple grow)
    // with g = gcd(multiple, odd), grow = odd / g.
    const uint64_t g = std::gcd(multiple.remainder(odd), odd);
    const uint64_t grow = odd / g;
    // Taken before multiple grows. With multiple 15 and odd 9, g and grow are 3, share is 5 and
    // the new multiple 45.
    Natural share = multiple;
    share.divide(g);
    positive.multiply(grow);
    negative.multiply(grow);
    (below ? negative : positive).add(coefficient * share);
    multiple.multiply(grow);
  }
  // Also the result for empty keys.
  if (positive == negative) return std::nullopt;
  const auto [rest, below] = difference(std::move(positive), std::move(negative));
  multiple.multiply(count);
  // The exponent undoes the 2^-1023 units. For 2 and 6 with count 2, rest is 2^1024 and multiple
  // 6, giving 3.
  const double h = nearestQuotient(multiple, rest, kKeyOffset);
  return below ? -h : h;
}

}  // namespace korvanex
