/*
 * Derives quartile fences from sorted values, picks out the values beyond them and measures spread
 * about the median. The fences come from ascending values, but the outlier scan takes the values
 * in any order, so its indexes refer to that order. Both deviation overloads find the median first
 * and share one template, which merges instead of sorting again.
 */
#include "stats/outliers.h"

#include <algorithm>

#include "stats/accurate_stats.h"

namespace korvanex {

Fences fencesOf(std::span<const float> ascending) {
  Fences f;
  f.firstQuartile = percentile(ascending, {"25", 0, 25});
  f.thirdQuartile = percentile(ascending, {"75", 0, 75});
  f.iqr = f.thirdQuartile - f.firstQuartile;
  f.lowerInner = f.firstQuartile - 1.5 * f.iqr;
  f.upperInner = f.thirdQuartile + 1.5 * f.iqr;
  f.lowerOuter = f.firstQuartile - 3 * f.iqr;
  f.upperOuter = f.thirdQuartile + 3 * f.iqr;
  return f;
}

std::vector<Outlier> outliersOf(std::span<const float> values, const Fences& fences) {
  std::vector<Outlier> found;
  for (size_t i = 0; i < values.size(); ++i) {
    const double x = values[i];
    // With an iqr of 0 all four fences meet: 5, 5, 5, 5, 9 reports 9 as far.
    if (x < fences.lowerInner || x > fences.upperInner) {
      found.push_back({i, values[i], x < fences.lowerOuter || x > fences.upperOuter});
    }
  }
  return found;
}

namespace {

// The median absolute deviation of ascending values about their median.
template <typename T>
Mad madAbout(std::span<const T> ascending, double median) {
  // The distances fall up to the median and rise after it: two ascending
  // runs, merged.
  const size_t n = ascending.size();
  // Values equal to the median fall in the upper run, with distance 0.
  size_t split = 0;
  while (split < n && ascending[split] < median) ++split;
  std::vector<double> below(split);
  // Walks back from the median, since std::merge needs ascending runs: 1, 2 about 3 give 1, 2.
  for (size_t i = 0; i < split; ++i) below[i] = median - ascending[split - 1 - i];
  std::vector<double> above(n - split);
  for (size_t i = split; i < n; ++i) above[i - split] = ascending[i] - median;
  std::vector<double> distances(n);
  std::merge(below.begin(), below.end(), above.begin(), above.end(), distances.begin());
  Mad m;
  // 1, 2, 3, 4 have distances 0.5, 0.5, 1.5, 1.5, so raw is 1.
  m.raw = n % 2 == 1 ? distances[n / 2] : (distances[n / 2 - 1] + distances[n / 2]) / 2;
  m.scaled = m.raw * kMadNormalScale;
  return m;
}

}  // namespace

Mad medianAbsoluteDeviation(std::span<const float> ascending) {
  return madAbout(ascending, percentile(ascending, {"50", 0, 50}));
}

Mad medianAbsoluteDeviation(std::span<const double> ascending) {
  return madAbout(ascending, percentileOfDoubles(ascending, {"50", 0, 50}));
}

}  // namespace korvanex
