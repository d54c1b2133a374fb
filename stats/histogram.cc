/*
 * Picks a bin count, then fills the bins in one forward walk over the values, which works only
 * because they arrive sorted.
 */
#include "stats/histogram.h"

namespace korvanex {

int histogramBins(long n, int room) {
  long k = 1;
  while (k * k * k < 8 * n) ++k;
  if (k < kFewestBins) k = kFewestBins;
  if (k > kMostBins) k = kMostBins;
  // Applied last so it can go below kFewestBins: for n = 300, k stops at 14 (2744 >= 2400) and
  // room 5 cuts it to 5.
  if (k > room) k = room;
  return k < 1 ? 1 : static_cast<int>(k);
}

Histogram histogram(std::span<const Single> sorted, int bins, Poll& poll) {
  Histogram h;
  if (sorted.empty()) return h;
  h.min = sorted.front();
  h.max = sorted.back();
  if (!(h.min < h.max)) bins = 1;
  const double min = h.min;
  const double range = static_cast<double>(h.max) - min;
  for (int i = 0; i < bins; ++i) {
    h.lower.push_back(i == 0 ? h.min : static_cast<Single>(min + range * i / bins));
  }
  h.counts.assign(static_cast<size_t>(bins), 0);
  size_t v = 0;
  for (int i = 0; i < bins; ++i) {
    poll();
    // No next bound exists to compare with here; taking the remainder makes the counts add up to
    // sorted.size().
    if (i + 1 == bins) {
      h.counts[static_cast<size_t>(i)] = static_cast<uint32_t>(sorted.size() - v);
      break;
    }
    const Single upper = h.lower[static_cast<size_t>(i) + 1];
    const size_t first = v;
    while (v < sorted.size() && sorted[v] < upper) ++v;
    h.counts[static_cast<size_t>(i)] = static_cast<uint32_t>(v - first);
  }
  return h;
}

}  // namespace korvanex
