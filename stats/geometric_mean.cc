#include "stats/geometric_mean.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "stats/fault.h"
#include "stats/vector_units.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace korvanex {
namespace {

constexpr int kPollEvery = 1024;

// The weighted geometric mean of x of weight p and y of weight q, p != q,
// both values greater than 0: the root of the product of the powers,
// (x^p * y^q)^(1 / (p + q)), wherever both powers and their product are
// finite and not 0. From a few hundred merged values on they need not be:
// 10000^1024 * 10000^276 overflows, 0.0001^1024 * 0.0001^276 underflows to
// 0, although the mean lies between x and y. There the powers are taken of the shares of
// the weights instead, x^(p / (p + q)) * y^(q / (p + q)), whose factors lie between 1 and
// their values, so that neither they nor their product leave the range.
Wide weightedMean(Wide x, Wide p, Wide y, Wide q) {
  const Wide e = widen(1.0f) / (p + q);
  const std::optional<Wide> a = powerInRange(x, p);
  const std::optional<Wide> b = a ? powerInRange(y, q) : std::nullopt;
  const std::optional<Wide> product = b ? productInRange(*a, *b) : std::nullopt;
  if (product) return powerWide(*product, e);
  return powerWide(x, p * e) * powerWide(y, q * e);
}

// What a sweep has done so far.
struct Sweep {
  int merges = 0;
  int last = -1;        // where in the list the last merge left its value
  bool turned = false;  // a negative element was made positive
};

// Elements in index order: their values, their weights and their indexes
// in the arrays. The first sweep reads the arrays themselves, zeros and
// all, where the element at position t has the index t + 1 (no indexes).
struct Elements {
  Single* value;
  Single* weight;
  int32_t* index;
};

Elements from(const Elements& e, int t) {
  return {e.value + t, e.weight + t, e.index ? e.index + t : nullptr};
}

// The merge of x of weight p with y of weight q, both greater than 0, as
// the sweep stores it: negated, so that it takes no further part in the
// sweep. Equal weights take the square root of the product; any other
// the Wide powers.
Single storedMerge(Single x, Single p, Single y, Single q) {
  if (p == q) return equalWeightMerge(x, y);
  return storeSingle(-weightedMean(widen(x), widen(p), widen(y), widen(q)));
}

// What the sign pass makes of a stored merge: its magnitude. A merge of
// value 0 (powers that underflowed) stays as it is and takes no part in
// any later sweep.
Single afterSignPass(Single stored) { return stored < 0.0f ? -stored : stored; }

// Merges the pairs of elements 2k and 2k + 1 of in, k < pairs, into
// element k of out, after the sign pass, for as long as both elements are
// greater than 0; returns the number of pairs merged. Elements of in
// without indexes have the indexes base, base + 1, ... The weights are
// whole numbers up to the number of values, far below 2^24, so comparing
// and adding them as Singles is exact, as in Wide. out may be in itself:
// element k is written after elements 2k and 2k + 1 are read.
int mergePairsOneByOne(const Elements& in, int32_t base, int pairs, const Elements& out) {
  for (int k = 0; k < pairs; ++k) {
    const Single x = in.value[2 * k];
    const Single y = in.value[2 * k + 1];
    if (!(x > 0.0f && y > 0.0f)) return k;
    const Single p = in.weight[2 * k];
    const Single q = in.weight[2 * k + 1];
    const int32_t index = in.index ? in.index[2 * k] : base + 2 * k;
    out.value[k] = afterSignPass(storedMerge(x, p, y, q));
    out.weight[k] = p + q;
    out.index[k] = index;
  }
  return pairs;
}

using PairMerger = int (*)(const Elements& in, int32_t base, int pairs,
                           const Elements& out);

// How many of v[0 .. n - 1] are greater and how many less than 0. The
// others are 0, or not a number, which compares equal to 0 in Wide and so
// takes no part in the sweeps either.
struct Census {
  int positive = 0;
  int negative = 0;
};

// kLanes Singles, or as many 32-bit masks, in one vector.
template <int kLanes>
struct Lanes {
  typedef Single Values __attribute__((vector_size(4 * kLanes)));
  typedef int32_t Masks __attribute__((vector_size(4 * kLanes)));
  typedef uint32_t Bits __attribute__((vector_size(4 * kLanes)));
};

// The census kLanes elements at a time, the rest one by one.
template <int kLanes>
[[gnu::always_inline]] inline Census censusOf(const Single* v, int n) {
  using Values = typename Lanes<kLanes>::Values;
  using Masks = typename Lanes<kLanes>::Masks;
  Masks positive{}, negative{};
  int i = 0;
  for (; n - i >= kLanes; i += kLanes) {
    Values x;
    std::memcpy(&x, v + i, sizeof x);
    positive -= x > 0.0f;  // a true comparison is -1
    negative -= x < 0.0f;
  }
  Census c;
  for (int l = 0; l < kLanes; ++l) {
    c.positive += positive[l];
    c.negative += negative[l];
  }
  for (; i < n; ++i) {
    c.positive += v[i] > 0.0f;
    c.negative += v[i] < 0.0f;
  }
  return c;
}

// Makes every element of v[0 .. n - 1] greater or less than 0 a 0 of
// weight 0 in w, kLanes elements at a time, the rest one by one.
template <int kLanes>
[[gnu::always_inline]] inline void clearNotZeroOf(Single* v, Single* w, int n) {
  using Bits = typename Lanes<kLanes>::Bits;
  int i = 0;
  for (; n - i >= kLanes; i += kLanes) {
    Bits xBits, yBits;
    std::memcpy(&xBits, v + i, sizeof xBits);
    std::memcpy(&yBits, w + i, sizeof yBits);
    // Kept: the magnitude 0, or one beyond infinity's (not a number).
    const Bits kept = reinterpret_cast<Bits>((xBits & 0x7fffffffu) - 1u >= 0x7f800000u);
    xBits &= kept;
    yBits &= kept;
    std::memcpy(v + i, &xBits, sizeof xBits);
    std::memcpy(w + i, &yBits, sizeof yBits);
  }
  for (; i < n; ++i) {
    if (!singleIsZero(v[i])) {
      v[i] = 0;
      w[i] = 0;
    }
  }
}

#if defined(__x86_64__)
// The lanes of a vector of merges whose weights differ (a 0 bit of equal,
// lowest lane first) take the Wide powers, in order, into roots.
void mergeUnequalLanes(int lanes, unsigned equal, const Single* x, const Single* p,
                       const Single* y, const Single* q, Single* roots) {
  for (int l = 0; l < lanes; ++l) {
    if (!(equal >> l & 1)) roots[l] = afterSignPass(storedMerge(x[l], p[l], y[l], q[l]));
  }
}

// The same, 8 pairs to a vector: the lanes of equal weights widen,
// multiply, take the root and round as equalWeightMerge does, each with
// the binary64 operation of its lane, which rounds exactly as the scalar
// one. Both elements are greater than 0, so the product is too. The lanes of
// unequal weights are merged by the Wide powers afterwards, one by one in
// their order. A vector with an element that is not greater than 0 ends
// the vectors; the pairs from there on go one by one. Against the pairs
// one by one, this saves 0.035 ms of a whole run at 16,383 values (0.80 ms,
// bench mergesFast/8 and /1, completeRun/16383): 4%.
// The even and the odd elements of two vectors of 8.
__attribute__((target("avx2"))) __m256 evenOf(__m256 a, __m256 b) {
  const __m256 halves = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(halves), _MM_SHUFFLE(3, 1, 2, 0)));
}
__attribute__((target("avx2"))) __m256 oddOf(__m256 a, __m256 b) {
  const __m256 halves = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm256_castpd_ps(
      _mm256_permute4x64_pd(_mm256_castps_pd(halves), _MM_SHUFFLE(3, 1, 2, 0)));
}

__attribute__((target("avx2"))) int mergePairs8(const Elements& in, int32_t base,
                                                int pairs, const Elements& out) {
  const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14);
  const __m256 zero = _mm256_setzero_ps();
  int k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256 v0 = _mm256_loadu_ps(in.value + 2 * k);
    const __m256 v1 = _mm256_loadu_ps(in.value + 2 * k + 8);
    if ((_mm256_movemask_ps(_mm256_cmp_ps(v0, zero, _CMP_GT_OQ)) &
         _mm256_movemask_ps(_mm256_cmp_ps(v1, zero, _CMP_GT_OQ))) != 0xff) {
      break;
    }
    const __m256 x = evenOf(v0, v1);
    const __m256 y = oddOf(v0, v1);
    const __m256 w0 = _mm256_loadu_ps(in.weight + 2 * k);
    const __m256 w1 = _mm256_loadu_ps(in.weight + 2 * k + 8);
    const __m256 p = evenOf(w0, w1);
    const __m256 q = oddOf(w0, w1);
    const __m128 rootLow = _mm256_cvtpd_ps(
        _mm256_sqrt_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(x)),
                                     _mm256_cvtps_pd(_mm256_castps256_ps128(y)))));
    const __m128 rootHigh = _mm256_cvtpd_ps(
        _mm256_sqrt_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1)),
                                     _mm256_cvtps_pd(_mm256_extractf128_ps(y, 1)))));
    __m256 root = _mm256_set_m128(rootHigh, rootLow);
    const __m256i index =
        in.index ? _mm256_castps_si256(evenOf(
                       _mm256_castsi256_ps(_mm256_loadu_si256(
                           reinterpret_cast<const __m256i*>(in.index + 2 * k))),
                       _mm256_castsi256_ps(_mm256_loadu_si256(
                           reinterpret_cast<const __m256i*>(in.index + 2 * k + 8)))))
                 : _mm256_add_epi32(_mm256_set1_epi32(base + 2 * k), even);
    const int equal = _mm256_movemask_ps(_mm256_cmp_ps(p, q, _CMP_EQ_OQ));
    if (equal != 0xff) {
      alignas(32) Single xs[8], ys[8], ps[8], qs[8], roots[8];
      _mm256_store_ps(xs, x);
      _mm256_store_ps(ys, y);
      _mm256_store_ps(ps, p);
      _mm256_store_ps(qs, q);
      _mm256_store_ps(roots, root);
      mergeUnequalLanes(8, equal, xs, ps, ys, qs, roots);
      root = _mm256_load_ps(roots);
    }
    _mm256_storeu_ps(out.value + k, root);
    _mm256_storeu_ps(out.weight + k, _mm256_add_ps(p, q));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.index + k), index);
  }
  return k + mergePairsOneByOne(from(in, 2 * k), base + 2 * k, pairs - k, from(out, k));
}
__attribute__((target("avx2"))) Census census8(const Single* v, int n) {
  return censusOf<8>(v, n);
}
__attribute__((target("avx2"))) void clearNotZero8(Single* v, Single* w, int n) {
  clearNotZeroOf<8>(v, w, n);
}
#endif
Census census4(const Single* v, int n) { return censusOf<4>(v, n); }
void clearNotZero4(Single* v, Single* w, int n) { clearNotZeroOf<4>(v, w, n); }

// What each width of vectors does: the merges of pairs, the census and the
// clearing of the arrays.
struct Width {
  PairMerger mergePairs;
  Census (*census)(const Single* v, int n);
  void (*clearNotZero)(Single* v, Single* w, int n);
};

// The widest the processor has, up to maxLanes pairs of merges at once;
// below 8 the pairs go one by one.
Width widthFor(int maxLanes) {
#if defined(__x86_64__)
  if (maxLanes >= 8 && hasAvx2()) return {mergePairs8, census8, clearNotZero8};
#else
  (void)maxLanes;
#endif
  return {mergePairsOneByOne, census4, clearNotZero4};
}

// The end of the run of values from t on (below n) of which holds is
// true: 16 at a time, which the compiler does in vectors, then one by one.
template <typename Holds>
int runEnd(const Single* v, int t, int n, Holds holds) {
  for (; n - t >= 16; t += 16) {
    bool all = true;
    for (int j = 0; j < 16; ++j) all = all & holds(v[t + j]);
    if (!all) break;
  }
  while (t < n && holds(v[t])) ++t;
  return t;
}

// Copies elements t .. end - 1 of in to out from o on, their values
// negated where negate is true. The runs of negative elements of the
// arrays go four at a time; an element of the list is copied alone.
void copyElements(const Elements& in, int t, int end, const Elements& out, int o,
                  bool negate) {
  if (!in.index) {
    using Masks = Lanes<4>::Masks;
    const Masks sign = Masks{} + (negate ? INT32_MIN : 0);
    const Masks steps = {1, 2, 3, 4};
    for (; end - t >= 4; t += 4, o += 4) {
      Masks x, weight;
      std::memcpy(&x, in.value + t, sizeof x);
      std::memcpy(&weight, in.weight + t, sizeof weight);
      x ^= sign;
      const Masks index = steps + t;
      std::memcpy(out.value + o, &x, sizeof x);
      std::memcpy(out.weight + o, &weight, sizeof weight);
      std::memcpy(out.index + o, &index, sizeof index);
    }
  }
  for (; t < end; ++t, ++o) {
    const Single x = in.value[t];
    out.value[o] = negate ? -x : x;
    out.weight[o] = in.weight[t];
    out.index[o] = in.index ? in.index[t] : t + 1;
  }
}

// One sweep over the n elements of in: merges its pairs of elements
// greater than 0 into out, with the sign pass done as each element is
// written, and leaves there the elements that are not 0 after it (and those
// of the list that are), in index order; returns their number. out may be
// in itself. Polls as the sweep comes past every 1,024th element of the
// list of the elements that are not 0 when it starts: a merge whose second
// element stands at position b of that list comes after the polls of the
// positions below b. The polls of positions where no merge follows are
// made later, before the next merge or at the end, which nothing in
// between can tell apart.
int sweep(const Elements& in, int n, const Elements& out, PairMerger mergePairs,
          Poll& poll, Sweep& s) {
  int t = 0;         // the element of in
  int listed = 0;    // its position in the list of those that are not 0
  int o = 0;         // the elements written to out
  int nextPoll = 0;  // the position of the next poll
  int waiting = -1;  // where a positive element without partner yet stands in out
  auto pollBefore = [&](int b) {
    for (; nextPoll < b; nextPoll += kPollEvery) poll();
  };
  while (t < n) {
    const Single x = in.value[t];
    if (x > 0.0f) {
      if (waiting >= 0) {
        // Its partner stands behind elements that were not positive.
        pollBefore(listed);
        const Single p = out.weight[waiting];
        const Single q = in.weight[t];
        out.value[waiting] = afterSignPass(storedMerge(out.value[waiting], p, x, q));
        out.weight[waiting] = p + q;
        ++s.merges;
        s.last = waiting;
        waiting = -1;
        ++t;
        ++listed;
        continue;
      }
      pollBefore(listed + 1);
      const int pairs = std::min((n - t) / 2, (nextPoll - listed + 1) / 2);
      const int merged =
          pairs > 0 ? mergePairs(from(in, t), t + 1, pairs, from(out, o)) : 0;
      if (merged > 0) {
        t += 2 * merged;
        listed += 2 * merged;
        o += merged;
        s.merges += merged;
        s.last = o - 1;
        continue;
      }
      waiting = o;
      copyElements(in, t, t + 1, out, o, false);
      ++t;
      ++listed;
      ++o;
    } else if (x < 0.0f) {
      const int end = runEnd(in.value, t, n, [](Single y) { return y < 0.0f; });
      copyElements(in, t, end, out, o, true);
      s.turned = true;
      listed += end - t;
      o += end - t;
      t = end;
    } else {
      // 0, or not a number. The elements of the list whose merge gave 0
      // stay in it for the arrays' sake, though they take part in nothing
      // more and are no longer listed.
      const int end = runEnd(in.value, t, n, [](Single y) { return singleIsZero(y); });
      if (in.index) {
        copyElements(in, t, end, out, o, false);
        o += end - t;
      }
      t = end;
    }
  }
  pollBefore(listed);
  return o;
}

}  // namespace

// The product of two Singles has at most 48 significant bits and lies
// between 2^-298 and 2^256 in magnitude: binary64 holds it exactly, as Wide
// does. Let u be the last bit of the Singles near its square root r (2^-149
// below the normal range) and m a midpoint between two of them, an odd
// multiple of u / 2. The product is a whole multiple of u^2 / 2 (its 48 bits
// end no lower), m * m an odd multiple of u^2 / 4, so they differ by at
// least u^2 / 4, and as r + m < 2^25 u, |r - m| = |product - m * m| / (r + m)
// is more than 2^-27 u. Rounded to 53 bits (or to 64, in Wide), r moves by
// at most 2^-30 u: it stays on its side of every midpoint, and both rounded
// roots round to the Single nearest to r. Negated, it cannot overflow.
Single equalWeightMerge(Single x, Single y) {
  const double product = static_cast<double>(x) * static_cast<double>(y);
  if (product < 0) failRun(5);
  return static_cast<Single>(-std::sqrt(product));
}

void prepareWeights(SingleArray& weights, Single valueCount, Poll& poll) {
  poll();
  weights.allocate(roundToInt16(widen(valueCount)));
  const int n = elementCount(valueCount);
  Single* w = weights.data();
  for (int i = 1; i <= n; ++i) w[i] = 1.0f;
  poll();
}

// A sweep merges the elements that are positive when it starts in index
// order, the first with the second, the third with the fourth, and so on;
// zeros never take part again. The first sweep reads the arrays and writes
// the elements it leaves, those that are not 0, to a list of their own,
// which every later sweep reads and writes in place, halving it. The
// arrays take the state of the sweeps at the end: every element that was
// not 0 becomes 0 of weight 0 but those that are left and those whose
// merge gave 0. The sweeps end when one makes no merge and its sign pass
// turned no element positive.
Single geometricMean(SingleArray& values, SingleArray& weights, Single valueCount,
                     Poll& poll, int maxLanes) {
  Single* v = values.data();
  Single* w = weights.data();
  const int n = roundToInt32(widen(valueCount));
  const Width width = widthFor(maxLanes);
  // The first sweep leaves the elements that are not 0 but one of each
  // pair of positive ones.
  const Census c = width.census(v + 1, n);
  const size_t room =
      static_cast<size_t>(std::max(c.negative + c.positive - c.positive / 2, 1));
  const auto listValues = std::make_unique_for_overwrite<Single[]>(2 * room);
  const auto listIndexes = std::make_unique_for_overwrite<int32_t[]>(room);
  const Elements list{listValues.get(), listValues.get() + room, listIndexes.get()};

  Elements in{v + 1, w + 1, nullptr};
  int count = n;
  Single mean = 1;
  bool merged = false;
  for (;;) {
    poll();
    Sweep s;
    count = sweep(in, count, list, width.mergePairs, poll, s);
    in = list;
    if (s.merges > 0) {
      // The mean is the last merge as stored, negated: the magnitude that
      // the sign pass left, or the negated 0 that it left as it was.
      const Single last = list.value[s.last];
      mean = last == 0.0f ? -last : last;
      merged = true;
    }
    if (s.merges == 0 && !s.turned) break;
  }

  width.clearNotZero(v + 1, w + 1, n);
  for (int t = 0; t < count; ++t) {
    v[list.index[t]] = list.value[t];
    w[list.index[t]] = list.weight[t];
  }
  // Without any merge the one element greater than 0, if any, is the mean.
  if (!merged) {
    for (int t = 0; t < count; ++t) {
      if (list.value[t] > 0.0f) mean = list.value[t];
    }
  }
  return mean;
}

}  // namespace korvanex
