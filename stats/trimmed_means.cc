#include "stats/trimmed_means.h"

#include <cmath>
#include <vector>

#include "stats/fault.h"

namespace korvanex {
namespace {

// Elements handled between two keyboard polls in the fast loops; a few
// thousand cheap steps take microseconds, so a break is seen at once.
constexpr int kPollEvery = 2048;

}  // namespace

TrimmedMeans trimmedMeans(SingleArray& sorted, Single valueCount, Poll& poll,
                          LevelSumWorkers& workers) {
  TrimmedMeans t;
  poll();
  Single topTrimLevel = storeSingle(widen(divInt32(roundToInt32(widen(valueCount)), 2)));
  poll();
  if (widen(topTrimLevel) * widen(2.0f) == widen(valueCount)) {
    poll();
    topTrimLevel = storeSingle(widen(topTrimLevel) - widen(1.0f));
  }
  poll();
  if (widen(topTrimLevel) < widen(0.0f)) {
    t.min = 0;
    t.max = 0;
  } else {
    const int n = elementCount(valueCount);
    const int top = roundToInt32(widen(topTrimLevel));
    std::vector<Single> sums(static_cast<size_t>(top) + 1);
    computeLevelSums(sorted.data(), n, top, sums.data(), poll, workers);
    // The level mean divides a Single by the whole number n - 2k, in Wide
    // and stored: by the same double-rounding argument the binary32
    // quotient, which cannot overflow since the divisor is at least 1.
    // Comparing two Singles in Wide is comparing them as Singles.
    for (int k = 0; k <= top; ++k) {
      const Single sum = sums[static_cast<size_t>(k)];
      if (!std::isfinite(sum)) failRun(6);
      const Single mean = sum / static_cast<Single>(n - 2 * k);
      // The extremes start as the first level mean, so they always are
      // level means.
      if (k == 0 || t.min > mean) {
        t.min = mean;
        t.minLevel = k;
      }
      if (k == 0 || t.max < mean) {
        t.max = mean;
        t.maxLevel = k;
      }
      if (k % kPollEvery == 0) poll();
    }
  }
  poll();
  t.mid = storeSingle((widen(t.min) + widen(t.max)) / widen(2.0f));
  poll();
  // The magnitude of the product: extremes on both sides of 0 still give
  // a geometric value.
  const Wide zero = widen(0.0f);
  Wide product = widen(t.min) * widen(t.max);
  if (product < zero) product = -product;
  if (product == zero) product = zero;
  t.geo = storeSingle(sqrtWide(product));
  return t;
}

}  // namespace korvanex
