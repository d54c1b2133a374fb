#include "stats/geometric_mean.h"

#include <cmath>
#include <optional>
#include <vector>

#include "stats/fault.h"

namespace korvanex {
namespace {

constexpr int kPollEvery = 1024;

// The weighted geometric mean of x of weight p and y of weight q, p != q,
// both values greater than 0: the root of the product of the powers,
// (x^p * y^q)^(1 / (p + q)), wherever both powers and their product are
// finite and not 0. From a few hundred merged values on they need not be:
// 10000^1024 * 10000^276 overflows, 0.0001^1024 * 0.0001^276 underflows to
// 0, although the mean lies between x and y. There the powers are taken of the shares of the weights instead,
// x^(p / (p + q)) * y^(q / (p + q)), whose factors lie between 1 and
// their values, so that neither they nor their product leave the range.
Wide weightedMean(Wide x, Wide p, Wide y, Wide q) {
  const Wide e = widen(1.0f) / (p + q);
  const std::optional<Wide> a = powerInRange(x, p);
  const std::optional<Wide> b = a ? powerInRange(y, q) : std::nullopt;
  const std::optional<Wide> product = b ? productInRange(*a, *b) : std::nullopt;
  if (product) return powerWide(*product, e);
  return powerWide(x, p * e) * powerWide(y, q * e);
}

// Merges elements i and j (both greater than 0) into element i: their
// weighted geometric mean, stored negated so that it takes no further part
// in this sweep; j is merged away. Returns the merged mean. The weights are
// whole numbers up to the number of values, far below 2^24, so comparing
// and adding them as Singles is exact, as in Wide; a change of sign is
// exact in both.
Single mergePair(Single* v, Single* w, int i, int j) {
  if (w[i] == w[j]) {
    v[i] = equalWeightMerge(v[i], v[j]);
  } else {
    v[i] = storeSingle(-weightedMean(widen(v[i]), widen(w[i]), widen(v[j]), widen(w[j])));
  }
  w[i] = w[i] + w[j];
  w[j] = 0;
  v[j] = 0;
  return -v[i];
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
// zeros never take part again. So each sweep walks only the list of
// elements that are not 0, which halves from sweep to sweep. The sweeps end
// when one makes no merge and its sign pass turned no element positive.
Single geometricMean(SingleArray& values, SingleArray& weights, Single valueCount, Poll& poll) {
  Single* v = values.data();
  Single* w = weights.data();
  const int n = roundToInt32(widen(valueCount));
  std::vector<int> live;  // indexes of the elements that are not 0
  live.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    if (v[i] != 0.0f) live.push_back(i);
  }
  Single mean = 0;
  bool merged = false;
  for (;;) {
    poll();
    bool mergedNow = false;
    int waiting = 0;  // a positive element without partner yet
    for (size_t t = 0; t < live.size(); ++t) {
      const int i = live[t];
      if (v[i] > 0.0f) {
        if (waiting == 0) {
          waiting = i;
        } else {
          mean = mergePair(v, w, waiting, i);
          waiting = 0;
          merged = mergedNow = true;
        }
      }
      if (t % kPollEvery == 0) poll();
    }
    bool turned = false;
    size_t kept = 0;
    for (size_t t = 0; t < live.size(); ++t) {
      const int i = live[t];
      if (v[i] < 0.0f) {
        v[i] = -v[i];
        turned = true;
      }
      if (v[i] != 0.0f) live[kept++] = i;
    }
    live.resize(kept);
    if (!mergedNow && !turned) break;
  }
  // Without any merge the one element that is not 0 is the mean.
  return merged ? mean : v[live.front()];
}

}  // namespace korvanex
