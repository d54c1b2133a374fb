#include "stats/trimmed_means.h"

#include "stats/fault.h"

namespace korvanex {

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
    // The extremes start as the first level mean, so they always are level
    // means.
    const LevelMeans means = levelMeans(sorted.data(), n, top, poll, workers);
    t.min = means.min;
    t.max = means.max;
    t.minLevel = means.minLevel;
    t.maxLevel = means.maxLevel;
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
