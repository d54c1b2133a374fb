// Accurate statistics of the stored values, computed in binary64 beside the
// program's own single-precision ones (which they leave untouched): the
// same means without the rounding of a running Single sum, and the figures
// other tools show (extremes, standard deviations, interpolated quantiles).
//
// Pure functions of the values: no Wide, no fault, no poll. Every value is a
// finite Single (zeros, negatives, subnormals and values near the Single
// limits included); every intermediate result fits a double or long double,
// so nothing here overflows or faults.
//
// How accurate each result is:
//   sum, mean, positiveMean   correctly rounded (exact fixed-point sum,
//                             exact division, one rounding)
//   min, max                  exact; range: one double subtraction,
//                             correctly rounded
//   harmonicMean              within half a binary64 unit plus about
//                             2^-62 * C, C = sum|1/x| / |sum 1/x| (1 when the
//                             values have one sign)
//   geometricMean             relative error below 2^-60 beyond the final
//                             rounding (at most 1/256 of a binary64 unit)
//   populationSd, sampleSd,   relative error below 2^-60 beyond the final
//   standardError             rounding
//   quantiles                 exact at an order statistic; between two,
//                             within half a binary64 unit plus 2^-61 times the
//                             larger magnitude of the two (long double)
//   trimmed min, max, mid     correctly rounded (exact sums, one division)
//   trimmed geo               within half a binary64 unit plus 2^-62 times
//                             the value
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvanex {

struct AccurateStats {
  // The exact sum rounded once: 1, 2, 3, 4 -> 10.
  double sum = 0;
  // The exact sum / n rounded once: 1..10000 -> 5000.5.
  double mean = 0;
  // The number of non-zero values / the sum of their reciprocals: 1, 2, 4
  // -> 12/7. Absent with no non-zero value or a sum of reciprocals of 0.
  std::optional<double> harmonicMean;
  // The exact sum of the values above 0 / their count; absent when none.
  std::optional<double> positiveMean;
  // exp(mean of log|x|) over the non-zero values: -2, 0, 8 -> 4. Absent
  // when every value is 0.
  std::optional<double> geometricMean;
  // Of the values ordered with -0 before +0.
  double min = 0;
  double max = 0;
  double range = 0;  // max - min in double
  // sqrt(sum (x - mean)^2 / n), and with n - 1 (absent for one value).
  double populationSd = 0;
  std::optional<double> sampleSd;
  std::optional<double> standardError;  // sampleSd / sqrt(n)
  // quantile(sorted, 0.5), (0.25), (0.75).
  double median = 0;
  double firstQuartile = 0;
  double thirdQuartile = 0;
};

// The statistics of values (any order), from a sorted copy. For no values:
// sum 0, every other double NaN and every optional absent. Up to 2^39
// values keep the sums exact; the program holds at most 16,383.
// ps: further quantiles to take from the same order, each p in [0, 1];
// they come back in *quantiles, in the order asked.
AccurateStats accurateStats(std::span<const float> values, std::span<const double> ps = {},
                            std::vector<double>* quantiles = nullptr);
// The same of values already ascending (+0 and -0 in either order among
// themselves), without a copy or a sort: the same results as accurateStats
// of the values in any order.
AccurateStats accurateStatsOfSorted(std::span<const float> ascending,
                                    std::span<const double> ps = {},
                                    std::vector<double>* quantiles = nullptr);

// The trimmed means of ascending values, accurately: the mean of a level k
// is that of ascending[k .. n - 1 - k], the k smallest and k largest
// dropped.
struct AccurateTrimmed {
  double min = 0;  // the mean of level minLevel
  double max = 0;  // the mean of level maxLevel
  double mid = 0;  // (min + max) / 2 of the exact means
  double geo = 0;  // sqrt |min max| of the exact means
};
// minLevel and maxLevel: 0 <= level <= (n - 1) / 2. 1, 2, 10 with levels
// 1 and 0 -> 2, 13/3, 19/6, sqrt(26/3).
AccurateTrimmed accurateTrimmedMeans(std::span<const float> ascending, int minLevel,
                                     int maxLevel);

// The quantile of sorted (ascending) by linear interpolation between order
// statistics: h = (n - 1) p, j = floor h, q = x[j] + (h - j)(x[j+1] - x[j]),
// 0-based; q = x[j] when h is whole. 1, 2, 3, 4 at 0.25 -> 1.75. NaN for no
// values or p outside [0, 1].
double quantile(std::span<const float> sorted, double p);

// The exact sum of values rounded once to a double; exposed for its own
// tests and for callers that want only the sum.
double exactSum(std::span<const float> values);

}  // namespace korvanex
