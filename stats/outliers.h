// The values that lie beyond the fences of the interpolated quartiles
// (Tukey's rule), and the median absolute deviation. Pure functions of the
// values in binary64: no Wide, no fault, no poll.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace korvanex {

// The quartiles by linear interpolation between order statistics (those of
// accurate_stats.h) and the fences 1.5 and 3 interquartile ranges beyond
// them, each one binary64 operation as written: iqr = q3 - q1,
// lowerInner = q1 - 1.5 iqr, upperOuter = q3 + 3 iqr.
//   1..8 -> q1 2.75, q3 6.25, iqr 3.5, inner -2.5 and 11.5, outer -7.75 and 16.75
struct Fences {
  double firstQuartile = 0;
  double thirdQuartile = 0;
  double iqr = 0;
  double lowerInner = 0;
  double upperInner = 0;
  double lowerOuter = 0;
  double upperOuter = 0;
};
// Of ascending values (at least one).
Fences fencesOf(std::span<const float> ascending);

// A value beyond an inner fence: where it stands among the values as they
// were given (from 0), and whether it lies beyond an outer fence too (far).
struct Outlier {
  size_t index = 0;
  float value = 0;
  bool far = false;
};
// The values strictly below lowerInner or above upperInner, in the order
// given: values in any order, fences of the same values.
//   1, 2, 3, 4, 100, 5, -20 -> fences -3.5, 10.5 (outer -11, 15):
//   {4, 100, far}, {6, -20, far}
std::vector<Outlier> outliersOf(std::span<const float> values, const Fences& fences);

// The median of |x - median| over ascending values (at least one), both
// medians interpolated as the quartiles are, the distances in binary64;
// and that times 1.4826, which estimates the standard deviation of normal
// data.   1, 2, 3, 4, 100 -> median 3, distances 0 1 1 2 97 -> raw 1, scaled 1.4826
struct Mad {
  double raw = 0;
  double scaled = 0;
};
inline constexpr double kMadNormalScale = 1.4826;
Mad medianAbsoluteDeviation(std::span<const float> ascending);
// The same of binary64 values (--accurate).
Mad medianAbsoluteDeviation(std::span<const double> ascending);

}  // namespace korvanex
