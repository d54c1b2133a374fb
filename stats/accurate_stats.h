// Accurate statistics of the stored values, computed in binary64 beside the
// program's own single-precision ones (which they leave untouched): the
// same means without the rounding of a running Single sum, and the figures
// other tools show (extremes, standard deviations, interpolated quantiles).
//
// Pure functions of the values: no Wide, no fault, no poll. Every value is a
// finite Single (zeros, negatives, subnormals and values near the Single
// limits included). Nothing here faults; a harmonic mean beyond the double
// range (a sum of reciprocals below about 2^-1024 of the count) is infinite.
//
// How accurate each result is:
//   sum, mean, positiveMean   correctly rounded (exact fixed-point sum,
//                             exact division, one rounding)
//   min, max                  exact; range: one double subtraction,
//                             correctly rounded
//   harmonicMean              correctly rounded: each 1/x within 2^-106 of
//                             itself, summed exactly; where the error bound
//                             of that sum leaves the sign or the rounding
//                             open, exact rational arithmetic decides.
//                             Absent where the exact sum of the
//                             reciprocals is 0
//   geometricMean             relative error below 2^-60 beyond the final
//                             rounding (at most 1/256 of a binary64 unit)
//   populationSd, sampleSd,   relative error below 2^-60 beyond the final
//   standardError             rounding
//   percentiles, median,      correctly rounded from the exact percentage
//   quartiles                 and position (exact at an order statistic)
//   trimmed min, max, mid     correctly rounded (exact sums, one division)
//   trimmed geo               within half a binary64 unit plus 2^-62 times
//                             the value
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvanex {

struct AccurateStats {
  // The exact sum rounded once: 1, 2, 3, 4 -> 10.
  double sum = 0;
  // The exact sum / n rounded once: 1..10000 -> 5000.5.
  double mean = 0;
  // The number of non-zero values / the sum of their reciprocals: 1, 2, 4
  // -> 12/7. Absent with no non-zero value or where the exact sum of the
  // reciprocals is 0: 3, -2, 6 -> absent in any order.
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
  // The percentiles 50, 25 and 75.
  double median = 0;
  double firstQuartile = 0;
  double thirdQuartile = 0;
};

// A percentage as the user wrote it, held exactly: digits / 10^scale.
// "33.3" -> {"333", 1, 33.3}, "5." -> {"5", 0, 5}, ".50" -> {"50", 2, 0.5}.
struct Percentage {
  std::string digits;  // the decimal digits, without the point
  int scale = 0;       // how many of them stand after the point
  double value = 0;    // digits / 10^scale rounded to the nearest double, to print
};

// The percentage written as plain decimal text, [0-9]+(.[0-9]*)? or
// .[0-9]+, of any length, from 0 to 100 inclusive (decided exactly); nullopt
// for anything else: a sign, a blank, an exponent, hex, inf or nan, or a
// value above 100. "28" -> 28, "100.000" -> 100, ".5" -> 0.5;
// "100.0000000000000000000001", "1e1", "-0", " 5", "." -> nullopt.
std::optional<Percentage> percentageOf(std::string_view text);

// The percentile p of ascending values (-0 before +0) by linear
// interpolation between order statistics at the exact position
// h = (n - 1) P / 100 of the exact percentage P: with j = floor h and
// f = h - j, x[j] + f (x[j+1] - x[j]), 0-based, rounded once to the nearest
// double (ties to even); exactly x[j] where h is whole, and that value
// between two equal values (so -0 between two -0). 26 values, eight 1
// then eighteen 1E30, at 28 -> 1 (h = 7); -3, 0 at 99.9 -> -0.003. NaN for
// no values, or for a p that percentageOf does not give (no digits, a
// character that is not a digit, a scale below 0 or above the number of
// digits, above 100). Exact for any number of digits of p and any n up to
// 2^40.
double percentile(std::span<const float> ascending, const Percentage& p);
// The same of doubles: exact for any n up to 2^40.
double percentileOfDoubles(std::span<const double> ascending, const Percentage& p);

// The statistics of values (any order), from a sorted copy. For no values:
// sum 0, every other double NaN and every optional absent. Up to 2^39
// values keep the sums exact; the program holds at most 16,383.
// ps: further percentiles to take from the same order; they come back in
// *quantiles, in the order asked (none for no values).
AccurateStats accurateStats(std::span<const float> values, std::span<const Percentage> ps = {},
                            std::vector<double>* quantiles = nullptr);
// The same of values already ascending (+0 and -0 in either order among
// themselves), without a copy or a sort: the same results as accurateStats
// of the values in any order.
AccurateStats accurateStatsOfSorted(std::span<const float> ascending,
                                    std::span<const Percentage> ps = {},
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

// The exact sum of values rounded once to a double; exposed for its own
// tests and for callers that want only the sum.
double exactSum(std::span<const float> values);

}  // namespace korvanex
