/*
 * Does extended-precision arithmetic, conversions, comparison, logarithm and power on a sign, a
 * 15-bit exponent and a 64-bit significand held as integers. The arithmetic settles NaN, infinity
 * and zero first, then takes finite operands as a significand times a power of two (scaleOf) and
 * forms the result in 128 bits. roundPack rounds that into the format; sums and quotients bring it
 * their lost bits as a sticky low bit. Logarithm and power work in Quad, with tables that
 * constants() builds on first use. Flags in the caller's SoftFlags are set here but not cleared,
 * so they accumulate over calls.
 */
#include "stats/soft_extended.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace korvanex {
namespace {

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kQuietBit = uint64_t{1} << 62;
constexpr int kMaxBiased = 0x7FFF;
// value = significand * 2^(biased exponent - kSignificandShift) for normal
// numbers; a biased exponent of 0 counts as 1 (denormals).
constexpr int kSignificandShift = SoftExtended::kBias + 63;

// Zero gives 128, a shift that is undefined for U128, so a caller that shifts by the result has to
// rule out zero first.
int leadingZeros(U128 m) {
  const uint64_t hi = static_cast<uint64_t>(m >> 64);
  return hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(static_cast<uint64_t>(m));
}

uint16_t signField(bool negative) { return negative ? SoftExtended::kSignBit : 0; }

SoftExtended signedZero(bool negative) { return SoftExtended(signField(negative), 0); }

// The exponent k with value = significand * 2^k of a finite number.
int32_t scaleOf(SoftExtended x) {
  const int e = x.biasedExponent();
  return (e == 0 ? 1 : e) - kSignificandShift;
}

// Rounds m * 2^k (m not zero) to the format: the one rounding of every
// operation, ties to even, denormalised first where the result is below the
// normal range, infinity beyond it.
SoftExtended roundPack(bool negative, int32_t k, U128 m, SoftFlags& flags) {
  const int lz = leadingZeros(m);
  m <<= lz;
  // After the shift the top 64 bits of m are the new significand, so the scale changes by 64 - lz.
  // For the value 1 as m = 1, k = 0, lz is 127 and e becomes kBias.
  int32_t e = k - lz + kSignificandShift + 64;
  if (e >= kMaxBiased) {
    flags.overflow = true;
    return SoftExtended::infinity(negative);
  }
  if (e <= 0) {
    // Exponent field 0 has the scale of field 1, so e = 0 moves m one place and e = -3 four.
    // Without the sticky bit a value just above a tie would round as a tie.
    const int shift = 1 - e;
    if (shift > 127) {
      // What is left lies far below half a unit, so a lone sticky bit rounds to zero.
      m = 1;
    } else {
      const bool sticky = (m & ((U128{1} << shift) - 1)) != 0;
      m = (m >> shift) | (sticky ? 1 : 0);
    }
    e = 0;
  }
  uint64_t hi = static_cast<uint64_t>(m >> 64);
  const uint64_t lo = static_cast<uint64_t>(m);
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  if (lo > kHalf || (lo == kHalf && (hi & 1) != 0)) {
    ++hi;
    if (hi == 0) {
      // hi was all ones and wrapped: the carry makes it the next power of two, one exponent up,
      // which may itself be out of range.
      hi = SoftExtended::kLeadingBit;
      if (++e >= kMaxBiased) {
        flags.overflow = true;
        return SoftExtended::infinity(negative);
      }
    } else if (e == 0 && (hi & SoftExtended::kLeadingBit) != 0) {
      // Rounding up filled the leading bit, so the largest denormal has become the smallest normal
      // number, which needs field 1.
      e = 1;
    }
  }
  return SoftExtended(static_cast<uint16_t>(signField(negative) | e), hi);
}

// The x87 rules for NaN operands: an unsupported encoding or a signalling
// NaN raises invalid; of two NaNs the one with the larger significand wins;
// the result is quiet.
SoftExtended propagateNaN(SoftExtended a, SoftExtended b, SoftFlags& flags) {
  auto unsupported = [](SoftExtended x) {
    return x.isNaN() && (x.biasedExponent() != kMaxBiased ||
                         (x.significand() & SoftExtended::kLeadingBit) == 0);
  };
  if (unsupported(a) || unsupported(b)) {
    flags.invalid = true;
    return SoftExtended::defaultNaN();
  }
  const bool aNaN = a.isNaN(), bNaN = b.isNaN();
  if ((aNaN && (a.significand() & kQuietBit) == 0) ||
      (bNaN && (b.significand() & kQuietBit) == 0)) {
    flags.invalid = true;
  }
  SoftExtended pick = aNaN ? a : b;
  // Setting the quiet bit on both sides keeps it from deciding the comparison; equal significands
  // keep a.
  if (aNaN && bNaN && (b.significand() | kQuietBit) > (a.significand() | kQuietBit))
    pick = b;
  return SoftExtended(pick.signExp(), pick.significand() | kQuietBit);
}

SoftExtended invalidResult(SoftFlags& flags) {
  flags.invalid = true;
  return SoftExtended::defaultNaN();
}

// ---- A wider format for the logarithm and the power: 128-bit significand,
// truncated arithmetic. value = +-mant * 2^exp, mant has bit 127 set or is 0.
struct Quad {
  bool negative = false;
  int32_t exp = 0;
  U128 mant = 0;

  bool isZero() const { return mant == 0; }
};

// Brings m into the form the other Quad functions rely on, with bit 127 set. Zero has no bit to
// align and becomes the plain Quad{}.
Quad makeQuad(bool negative, int32_t exp, U128 m) {
  if (m == 0) return Quad{};
  const int lz = leadingZeros(m);
  return Quad{negative, exp - lz, m << lz};
}

Quad quadOf(SoftExtended x) {  // x finite
  return makeQuad(x.isNegative(), scaleOf(x), x.significand());
}

Quad quadOfInt(int64_t n) {
  // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64_t.
  const uint64_t magnitude =
      n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  return makeQuad(n < 0, 0, magnitude);
}

Quad negate(Quad a) {
  a.negative = !a.negative;
  return a;
}

// Forms the 256-bit product from four 64-bit partial products and keeps its top 128 bits. The low
// half of ll is dropped; its high half joins mid, whose carry goes into hi.
Quad mul(Quad a, Quad b) {
  if (a.isZero() || b.isZero()) return Quad{};
  const uint64_t ah = static_cast<uint64_t>(a.mant >> 64),
                 al = static_cast<uint64_t>(a.mant);
  const uint64_t bh = static_cast<uint64_t>(b.mant >> 64),
                 bl = static_cast<uint64_t>(b.mant);
  const U128 hl = U128{ah} * bl, lh = U128{al} * bh, ll = U128{al} * bl;
  const U128 mid = (ll >> 64) + static_cast<uint64_t>(hl) + static_cast<uint64_t>(lh);
  U128 hi = U128{ah} * bh + (hl >> 64) + (lh >> 64) + (mid >> 64);
  int32_t exp = a.exp + b.exp + 128;
  // Two mantissas of at least 2^127 have a product of at least 2^254, so a single shift is enough
  // to set bit 127 again.
  if ((hi >> 127) == 0) {
    hi = (hi << 1) | (static_cast<uint64_t>(mid) >> 63);
    --exp;
  }
  return Quad{a.negative != b.negative, exp, hi};
}

Quad add(Quad a, Quad b) {
  if (a.isZero()) return b;
  if (b.isZero()) return a;
  // With bit 127 set in both, comparing exp and then mant orders the magnitudes. The larger has to
  // be a, or d could be negative and the subtraction below could wrap.
  if (a.exp < b.exp || (a.exp == b.exp && a.mant < b.mant)) std::swap(a, b);
  const int32_t d = a.exp - b.exp;
  const U128 bm = d >= 128 ? 0 : b.mant >> d;
  if (a.negative == b.negative) {
    const U128 s = a.mant + bm;
    // A sum below one of its addends has lost its 129th bit, which returns as bit 127 after the
    // halving.
    if (s < a.mant) return Quad{a.negative, a.exp + 1, (s >> 1) | (U128{1} << 127)};
    return Quad{a.negative, a.exp, s};
  }
  return makeQuad(a.negative, a.exp, a.mant - bm);
}

Quad div(Quad a, Quad b) {  // b not zero
  if (a.isZero()) return Quad{};
  U128 r = a.mant, q = 0;
  const U128 d = b.mant;
  int bits = 128;
  int32_t exp = a.exp - b.exp - 128;
  // Restoring division, one quotient bit a turn. With r >= d the leading 1 is known and 127 turns
  // remain; otherwise 128 turns are needed and the first yields a 1. Either way q ends with bit
  // 127 set.
  if (r >= d) {
    r -= d;
    q = 1;
    bits = 127;
    exp = a.exp - b.exp - 127;
  }
  for (int i = 0; i < bits; ++i) {
    // The bit pushed out of r stands for 2^128, so r exceeds d whatever the remaining bits say,
    // and the wrapped subtraction still gives the true remainder.
    const bool carry = (r >> 127) != 0;
    r <<= 1;
    q <<= 1;
    if (carry || r >= d) {
      r -= d;
      q |= 1;
    }
  }
  return Quad{a.negative != b.negative, exp, q};
}

// Sum of s^(2k) / (2k + 1) for k >= 0, so that atanh(s) = s * result.
Quad atanhSeries(Quad s, const Quad* reciprocalOdd, int count) {
  const Quad s2 = mul(s, s);
  Quad sum = makeQuad(false, 0, 1), term = sum;
  // Ends once the power of s lies more than 132 binary places below the sum, too small to matter
  // in 128 bits. For s = 1/3 each power loses about 3.17 bits, so some 42 of the 64 terms are
  // used.
  for (int k = 1; k < count; ++k) {
    term = mul(term, s2);
    if (term.isZero() || term.exp < sum.exp - 132) break;
    sum = add(sum, mul(term, reciprocalOdd[k]));
  }
  return sum;
}

struct Constants {
  static constexpr int kTerms = 64;
  Quad reciprocal[kTerms];     // 1/n, index 0 unused
  Quad reciprocalOdd[kTerms];  // 1/(2k+1)
  Quad ln2;
  Quad log2e;

  // The order counts: ln2 is computed from the reciprocalOdd table, and log2e from ln2.
  Constants() {
    const Quad one = makeQuad(false, 0, 1);
    for (int n = 1; n < kTerms; ++n) reciprocal[n] = div(one, quadOfInt(n));
    for (int k = 0; k < kTerms; ++k) reciprocalOdd[k] = div(one, quadOfInt(2 * k + 1));
    // ln 2 = 2 atanh(1/3).
    const Quad third = reciprocalOdd[1];
    Quad l = mul(third, atanhSeries(third, reciprocalOdd, kTerms));
    l.exp += 1;
    ln2 = l;
    log2e = div(one, ln2);
  }
};

const Constants& constants() {
  static const Constants c;
  return c;
}

// log2(x) for x > 0 finite, to about 124 bits.
Quad log2Quad(SoftExtended x) {
  const Constants& c = constants();
  const Quad q = quadOf(x);  // q.mant * 2^q.exp, q.mant in [2^127, 2^128)
  int64_t whole = q.exp + 127;
  Quad m{false, -127, q.mant};  // in [1, 2)
  // Keep m in [sqrt(1/2), sqrt(2)) so the series converges fast.
  if (static_cast<uint64_t>(q.mant >> 64) > 0xB504F333F9DE6484u) {
    // Halves m and counts one more whole power. For 3, m = 1.5 and whole = 1 become 0.75 and 2,
    // and 2 + log2(0.75) = 1.585. An x just below 1 gets whole = 0 this way, so its small
    // logarithm is not the difference of two larger numbers.
    m.exp = -128;
    ++whole;
  }
  const Quad one = makeQuad(false, 0, 1);
  // ln m = 2 atanh(s) with s = (m - 1) / (m + 1), here at most about 0.172 in size. A power of two
  // has m = 1 and s = 0, so its result is exactly whole.
  const Quad s = div(add(m, negate(one)), add(m, one));
  Quad lnM = mul(s, atanhSeries(s, c.reciprocalOdd, Constants::kTerms));
  if (!lnM.isZero()) lnM.exp += 1;
  return add(quadOfInt(whole), mul(lnM, c.log2e));
}

// e^y for |y| <= 0.35.
Quad expQuad(Quad y) {
  const Constants& c = constants();
  // Taylor series in which term n is the previous term times y / n; for y in the stated range the
  // terms die out well before kTerms.
  Quad sum = makeQuad(false, 0, 1), term = sum;
  for (int n = 1; n < Constants::kTerms; ++n) {
    term = mul(mul(term, y), c.reciprocal[n]);
    if (term.isZero() || term.exp < sum.exp - 132) break;
    sum = add(sum, term);
  }
  return sum;
}

// Rounds the full significand to an IEEE format in one step, ties to even; kMaxExponent serves as
// the exponent bias too. For 16777217 as a float, q = 2^23 and rest equals half; q is even, so the
// result is 16777216.
template <int kPrecision, int kMinExponent, int kMaxExponent, typename Bits>
Bits roundToBinary(SoftExtended x, SoftFlags& flags) {
  constexpr int kTotalBits = 8 * sizeof(Bits);
  constexpr int kFractionBits = kPrecision - 1;
  constexpr Bits kSign = Bits{1} << (kTotalBits - 1);
  constexpr Bits kInfinity = ((Bits{1} << (kTotalBits - 1 - kFractionBits)) - 1)
                             << kFractionBits;
  const Bits sign = x.isNegative() ? kSign : 0;
  if (x.isNaN()) {
    // The top payload bits survive, and the explicit leading bit is masked off because IEEE
    // formats do not store it. The quiet bit is forced, so an empty payload cannot turn the NaN
    // into infinity.
    const Bits payload = static_cast<Bits>(x.significand() >> (64 - kPrecision)) |
                         (Bits{1} << (kFractionBits - 1));
    return sign | kInfinity | (payload & ((Bits{1} << kFractionBits) - 1));
  }
  if (x.isInfinite()) return sign | kInfinity;
  if (x.isZero()) return sign;
  const int lz = std::countl_zero(x.significand());
  const uint64_t m = x.significand() << lz;
  int32_t lead = scaleOf(x) - lz + 63;  // exponent of the leading bit
  if (lead > kMaxExponent) {
    flags.overflow = true;
    return sign | kInfinity;
  }
  int shift = 64 - kPrecision;
  const bool subnormal = lead < kMinExponent;
  // A subnormal result keeps one bit less for each exponent step below kMinExponent. At the cap of
  // 65, q is 0 and rest is under half, so the value rounds to zero while the shift stays below
  // 128.
  if (subnormal) shift += kMinExponent - lead > 65 ? 65 : kMinExponent - lead;
  const U128 wide = m;
  uint64_t q = static_cast<uint64_t>(wide >> shift);
  const U128 rest = wide & ((U128{1} << shift) - 1);
  const U128 half = U128{1} << (shift - 1);
  if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  if (subnormal) return sign | static_cast<Bits>(q);  // a carry makes it normal
  if (q == (uint64_t{1} << kPrecision)) {
    q >>= 1;
    if (++lead > kMaxExponent) {
      flags.overflow = true;
      return sign | kInfinity;
    }
  }
  const int biasedExponent = lead + kMaxExponent;  // 1 or more here
  return sign | (static_cast<Bits>(biasedExponent) << kFractionBits) |
         (static_cast<Bits>(q) & ((Bits{1} << kFractionBits) - 1));
}

// Exact conversion of an IEEE binary format into the extended one.
template <int kFractionBits, int kExponentBits, typename Bits>
SoftExtended fromBinary(Bits bits) {
  constexpr int kBinaryBias = (1 << (kExponentBits - 1)) - 1;
  const bool negative = (bits >> (kFractionBits + kExponentBits)) != 0;
  const int e = static_cast<int>((bits >> kFractionBits) & ((1u << kExponentBits) - 1));
  const uint64_t fraction =
      static_cast<uint64_t>(bits & ((Bits{1} << kFractionBits) - 1));
  if (e == 0) {
    if (fraction == 0) return signedZero(negative);
    SoftFlags unused;
    // A denormal is its fraction times the smallest step of the format. roundPack normalises it
    // and has nothing to round, so no flag can get lost.
    return roundPack(negative, 1 - kBinaryBias - kFractionBits, fraction, unused);
  }
  const uint64_t significand =
      SoftExtended::kLeadingBit | (fraction << (63 - kFractionBits));
  if (e == (1 << kExponentBits) - 1) {
    // Infinity keeps the bare leading bit; a signalling NaN is made quiet here without raising
    // invalid.
    return SoftExtended(static_cast<uint16_t>(signField(negative) | kMaxBiased),
                        fraction == 0 ? significand : significand | kQuietBit);
  }
  return SoftExtended(static_cast<uint16_t>(signField(negative) |
                                            (e - kBinaryBias + SoftExtended::kBias)),
                      significand);
}

// Integer square root of m (m < 2^128) and the remainder m - root^2.
uint64_t squareRoot(U128 m, U128& remainder) {
  // The estimate can come out as 2^64, which does not fit uint64_t, hence the clamp. After the
  // Newton step the two loops settle the exact floor, where r^2 <= m < (r + 1)^2.
  double estimate = std::sqrt(static_cast<double>(m));
  U128 r =
      estimate >= 18446744073709551615.0 ? ~uint64_t{0} : static_cast<uint64_t>(estimate);
  if (r == 0) r = 1;
  r = (r + m / r) / 2;  // one Newton step from 53 bits
  if (r > ~uint64_t{0}) r = ~uint64_t{0};
  while (r * r > m) --r;
  U128 rem = m - r * r;
  while (rem >= 2 * r + 1) {
    rem -= 2 * r + 1;
    ++r;
  }
  remainder = rem;
  return static_cast<uint64_t>(r);
}

}  // namespace

SoftExtended softFromFloat(float x) {
  return fromBinary<23, 8>(std::bit_cast<uint32_t>(x));
}

SoftExtended softFromDouble(double x) {
  return fromBinary<52, 11>(std::bit_cast<uint64_t>(x));
}

SoftExtended softFromInt32(int32_t x) {
  // Zero returns early, here and in softFromUint64, because roundPack needs a set bit to align.
  if (x == 0) return SoftExtended();
  const uint64_t magnitude = x < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(x))
                                   : static_cast<uint64_t>(x);
  SoftFlags unused;
  return roundPack(x < 0, 0, magnitude, unused);
}

SoftExtended softFromUint64(uint64_t x) {
  if (x == 0) return SoftExtended();
  SoftFlags unused;
  return roundPack(false, 0, x, unused);
}

SoftExtended softAdd(SoftExtended a, SoftExtended b, SoftFlags& flags) {
  if (a.isNaN() || b.isNaN()) return propagateNaN(a, b, flags);
  if (a.isInfinite() || b.isInfinite()) {
    if (a.isInfinite() && b.isInfinite() && a.isNegative() != b.isNegative()) {
      return invalidResult(flags);
    }
    return a.isInfinite() ? a : b;
  }
  if (a.isZero() && b.isZero()) return signedZero(a.isNegative() && b.isNegative());
  // Repacks b instead of returning it: an operand with exponent field 0 and its leading bit set
  // comes out with field 1 and the same value.
  if (a.isZero()) return roundPack(b.isNegative(), scaleOf(b), b.significand(), flags);
  if (b.isZero()) return roundPack(a.isNegative(), scaleOf(a), a.significand(), flags);
  int32_t ka = scaleOf(a), kb = scaleOf(b);
  // This orders the scales, not the values: with equal scales mb may still be the larger, which
  // the last return handles.
  if (ka < kb) {
    std::swap(a, b);
    std::swap(ka, kb);
  }
  // 62 guard bits below the significands and a sticky bit for what falls
  // off the smaller operand are enough for one correct rounding.
  const U128 ma = U128{a.significand()} << 62;
  U128 mb = U128{b.significand()} << 62;
  const int32_t d = ka - kb;
  if (d >= 128) {
    // Far below the guard bits, the smaller operand still has to break a tie or pull a difference
    // down.
    mb = 1;
  } else if (d > 0) {
    const bool sticky = (mb & ((U128{1} << d) - 1)) != 0;
    mb = (mb >> d) | (sticky ? 1 : 0);
  }
  // For 1 + 2^-64, ma = 2^125, d = 64 and mb = 2^61. That is half of the last kept place, 2^62, so
  // the tie goes to the even significand and the sum is 1.
  if (a.isNegative() == b.isNegative()) {
    return roundPack(a.isNegative(), ka - 62, ma + mb, flags);
  }
  if (ma == mb) return SoftExtended();
  if (ma > mb) return roundPack(a.isNegative(), ka - 62, ma - mb, flags);
  return roundPack(b.isNegative(), ka - 62, mb - ma, flags);
}

SoftExtended softSub(SoftExtended a, SoftExtended b, SoftFlags& flags) {
  return softAdd(a, softNeg(b), flags);
}

SoftExtended softMul(SoftExtended a, SoftExtended b, SoftFlags& flags) {
  if (a.isNaN() || b.isNaN()) return propagateNaN(a, b, flags);
  const bool negative = a.isNegative() != b.isNegative();
  if (a.isInfinite() || b.isInfinite()) {
    if (a.isZero() || b.isZero()) return invalidResult(flags);
    return SoftExtended::infinity(negative);
  }
  if (a.isZero() || b.isZero()) return signedZero(negative);
  return roundPack(negative, scaleOf(a) + scaleOf(b),
                   U128{a.significand()} * b.significand(), flags);
}

SoftExtended softDiv(SoftExtended a, SoftExtended b, SoftFlags& flags) {
  if (a.isNaN() || b.isNaN()) return propagateNaN(a, b, flags);
  const bool negative = a.isNegative() != b.isNegative();
  // Tested before the zero divisor, so infinity / 0 is infinity without the divide-by-zero flag.
  if (a.isInfinite()) {
    if (b.isInfinite()) return invalidResult(flags);
    return SoftExtended::infinity(negative);
  }
  if (b.isInfinite()) return signedZero(negative);
  if (b.isZero()) {
    if (a.isZero()) return invalidResult(flags);
    flags.divideByZero = true;
    return SoftExtended::infinity(negative);
  }
  if (a.isZero()) return signedZero(negative);
  const int la = std::countl_zero(a.significand()),
            lb = std::countl_zero(b.significand());
  const uint64_t na = a.significand() << la, nb = b.significand() << lb;
  // Two steps of 128-by-64-bit division give 125 or more quotient bits; the
  // remainder becomes the sticky bit.
  const U128 n1 = U128{na} << 62;
  const U128 q1 = n1 / nb;
  const U128 n2 = (n1 % nb) << 64;
  const U128 q2 = n2 / nb;
  const bool sticky = n2 % nb != 0;
  const U128 q = (q1 << 64) | q2 | (sticky ? 1 : 0);
  // q stands for na * 2^126 / nb, hence the -126. For 1 / 3, na = 2^63 at scale -63 and nb = 3 *
  // 2^62 at scale -62, so q is about 2^127 / 3 and its scale is -127.
  return roundPack(negative, (scaleOf(a) - la) - (scaleOf(b) - lb) - 126, q, flags);
}

SoftExtended softNeg(SoftExtended a) {
  return SoftExtended(static_cast<uint16_t>(a.signExp() ^ SoftExtended::kSignBit),
                      a.significand());
}

SoftExtended softSqrt(SoftExtended a, SoftFlags& flags) {
  if (a.isNaN()) return propagateNaN(a, a, flags);
  // Comes before the sign test, so that the root of -0 is -0 and not invalid.
  if (a.isZero()) return a;
  if (a.isNegative()) return invalidResult(flags);
  if (a.isInfinite()) return a;
  const int lz = std::countl_zero(a.significand());
  const uint64_t m = a.significand() << lz;
  const int32_t k = scaleOf(a) - lz;  // value = m * 2^k
  // The scale under the root has to be even to halve exactly. For 4, m = 2^63 and k = -61: the
  // shift by 63 gives wide = 2^126, root = 2^63 and halfScale = -62, which is 2. Either shift
  // yields a full 64-bit root.
  const bool even = (k & 1) == 0;
  const U128 wide = U128{m} << (even ? 64 : 63);
  const int32_t halfScale = (k - (even ? 64 : 63)) / 2;
  U128 remainder;
  U128 root = squareRoot(wide, remainder);
  // sqrt(wide) lies in (root, root + 1); above root + 1/2 exactly when
  // wide - root^2 > root (a tie cannot happen).
  if (remainder > root) ++root;
  return roundPack(false, halfScale, root, flags);
}

std::partial_ordering softCompare(SoftExtended a, SoftExtended b) {
  if (a.isNaN() || b.isNaN()) return std::partial_ordering::unordered;
  if (a.isZero() && b.isZero()) return std::partial_ordering::equivalent;
  auto magnitude = [](SoftExtended x) {
    int e = x.biasedExponent();
    // Such an operand equals the one with field 1 and the same significand, so both must give the
    // same key.
    if (e == 0 && (x.significand() & SoftExtended::kLeadingBit) != 0) e = 1;
    return (U128(static_cast<unsigned>(e)) << 64) | x.significand();
  };
  if (a.isNegative() != b.isNegative()) {
    return a.isNegative() ? std::partial_ordering::less : std::partial_ordering::greater;
  }
  const U128 ma = magnitude(a), mb = magnitude(b);
  if (ma == mb) return std::partial_ordering::equivalent;
  // Of two negatives the larger magnitude is the smaller number: -2 against -1 gives false !=
  // true, hence less.
  return (ma < mb) != a.isNegative() ? std::partial_ordering::less
                                     : std::partial_ordering::greater;
}

SoftExtended softFloor(SoftExtended x) {
  if (x.isNaN()) {
    SoftFlags unused;
    return propagateNaN(x, x, unused);
  }
  if (x.isInfinite() || x.isZero()) return x;
  const int32_t k = scaleOf(x);
  if (k >= 0) return x;
  SoftFlags unused;
  // The size is below 1 here, so the floor is -1 or 0. Leaving now also keeps the 64-bit shifts
  // below 64.
  if (k <= -64) {
    return x.isNegative() ? roundPack(true, 0, 1, unused) : signedZero(false);
  }
  const int fractionBits = -k;
  uint64_t whole = x.significand() >> fractionBits;
  const uint64_t fraction = x.significand() & ((uint64_t{1} << fractionBits) - 1);
  // The shift cuts towards zero, so a negative number with a fraction goes one further: -1.5 has
  // whole = 1, which becomes 2, and the result is -2.
  if (x.isNegative() && fraction != 0) ++whole;
  if (whole == 0) return signedZero(x.isNegative());
  return roundPack(x.isNegative(), 0, whole, unused);
}

// Rounds to nearest, ties to even. When the result is false, out is untouched for a NaN or
// infinity and 0 for a finite number out of range, so it means something on true alone.
bool softRoundToInt64(SoftExtended x, int64_t& out) {
  if (!x.isFinite()) return false;
  out = 0;
  if (x.isZero()) return true;
  const int32_t k = scaleOf(x);
  const uint64_t s = x.significand();
  uint64_t magnitude;
  if (k >= 0) {
    if (k > 0 || s > (uint64_t{1} << 63)) return false;
    magnitude = s;  // below 2^63, or exactly 2^63
  } else if (k < -64) {
    return true;  // below one half
  } else {
    const int fractionBits = -k;
    const U128 wide = s;
    // 0.5 is s = 2^63 with k = -64: magnitude is 0 and rest equals half, so the even 0 stays. In
    // the same way 1.5 and 2.5 both give 2.
    magnitude = static_cast<uint64_t>(wide >> fractionBits);
    const U128 rest = wide & ((U128{1} << fractionBits) - 1);
    const U128 half = U128{1} << (fractionBits - 1);
    if (rest > half || (rest == half && (magnitude & 1) != 0)) ++magnitude;
  }
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  // 2^63 fits int64_t as a negative number but not as a positive one.
  if (magnitude > kLimit || (magnitude == kLimit && !x.isNegative())) return false;
  out = x.isNegative() ? static_cast<int64_t>(0 - magnitude)
                       : static_cast<int64_t>(magnitude);
  return true;
}

float softToFloat(SoftExtended x, SoftFlags& flags) {
  return std::bit_cast<float>(roundToBinary<24, -126, 127, uint32_t>(x, flags));
}

double softToDouble(SoftExtended x, SoftFlags& flags) {
  return std::bit_cast<double>(roundToBinary<53, -1022, 1023, uint64_t>(x, flags));
}

SoftExtended softLog2(SoftExtended x, SoftFlags& flags) {
  if (x.isNaN()) return propagateNaN(x, x, flags);
  if (x.isZero()) {
    flags.divideByZero = true;
    return SoftExtended::infinity(true);
  }
  // Follows the zero test, so -0 gives minus infinity as +0 does.
  if (x.isNegative()) return invalidResult(flags);
  if (x.isInfinite()) return x;
  const Quad l = log2Quad(x);
  if (l.isZero()) return SoftExtended();
  return roundPack(l.negative, l.exp, l.mant, flags);
}

SoftExtended softPower(SoftExtended base, SoftExtended exponent, SoftFlags& flags) {
  const SoftExtended one(SoftExtended::kBias, SoftExtended::kLeadingBit);
  // The order of these cases decides the result: exponent 0 gives 1 even for a NaN base, while
  // base 1 with a NaN exponent gives a NaN.
  if (exponent.isZero()) return one;
  if (base.isNaN() || exponent.isNaN()) return propagateNaN(base, exponent, flags);
  // A negative base is invalid even with a whole exponent; -0 goes on to the zero case.
  if (base.isNegative() && !base.isZero()) return invalidResult(flags);
  const bool positiveExponent = !exponent.isNegative();
  if (base.isZero()) {
    if (positiveExponent) return SoftExtended();
    flags.divideByZero = true;
    return SoftExtended::infinity(false);
  }
  if (base.isInfinite()) return positiveExponent ? base : SoftExtended();
  const auto toOne = softCompare(base, one);
  // Base 1 has to leave here: its logarithm is a zero Quad with exp 0, which the size test on t
  // below would take for an overflow.
  if (toOne == std::partial_ordering::equivalent) return one;
  if (exponent.isInfinite()) {
    return (toOne == std::partial_ordering::greater) == positiveExponent
               ? SoftExtended::infinity(false)
               : SoftExtended();
  }
  // The result is 2^t. The whole part of t goes straight into the binary exponent, and the rest f
  // becomes e^(f ln 2).
  const Quad t = mul(log2Quad(base), quadOf(exponent));
  if (t.exp + 127 >= 15) {  // |t| >= 2^15: far outside the range
    if (t.negative) return SoftExtended();
    flags.overflow = true;
    return SoftExtended::infinity(false);
  }
  // t as a fixed-point number with 112 fraction bits, split into the
  // nearest whole number n and the rest f in [-1/2, 1/2].
  const int shift = -(t.exp + 112);
  // A t too small for 112 fraction bits becomes 0, and the result is then 1.
  const U128 fixed = shift >= 128 ? 0 : t.mant >> shift;
  constexpr int kFractionBits = 112;
  const U128 n = (fixed + (U128{1} << (kFractionBits - 1))) >> kFractionBits;
  const U128 whole = n << kFractionBits;
  // For t = -2.75, fixed holds 2.75 and n is 3, so the rest is negative in size and, with the sign
  // of t, f = +0.25. The scale is -3, and -3 + 0.25 is t again.
  const bool restNegative = whole > fixed;
  Quad f = makeQuad(restNegative != t.negative, -kFractionBits,
                    restNegative ? whole - fixed : fixed - whole);
  const Quad r = expQuad(mul(f, constants().ln2));
  const int32_t scale = t.negative ? -static_cast<int32_t>(n) : static_cast<int32_t>(n);
  // The scale may lead out of the normal range; roundPack then denormalises the result or sets
  // overflow.
  return roundPack(false, r.exp + scale, r.mant, flags);
}

}  // namespace korvanex
