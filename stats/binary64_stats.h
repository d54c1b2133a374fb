// Every statistic of the report and of the document, of binary64 values of
// any count, each correctly rounded to binary64 or within one binary64 unit
// of its exact value, in O(n log n): the values are sorted once, every sum
// is exact (a fixed-point sum over the whole binary64 range), and the
// trimmed means of all levels come from one walk over the sorted values
// whose rounding error is bounded, with exact sums where the bound leaves
// the result open.
//
// The statistics follow the program's own definitions (the trimmed-mean
// family over every level, the positions of its medians and quartiles, the
// harmonic mean of the non-zero values with its sign, the positive mean),
// evaluated exactly instead of in single precision, with two differences:
// the smallest and largest trimmed means are those of the levels, not held
// at the start values 1E34 and -1E33, and the geometric mean is that of
// the magnitudes of the non-zero values wherever one value is positive
// (not 1 for exactly one positive value).
//
// How accurate each result is:
//   sum, mean, positiveMean, harmonicMean,     correctly rounded
//   trimmedMin, trimmedMax, trimmedMid,
//   the medians and quartiles, the
//   percentiles, min, max, projected totals
//   trimmedGeo                                 within one unit (relative
//                                              error below 2^-58 before
//                                              the rounding)
//   geometricMean, sd, standardError           within one unit (2^-60)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stats/accurate_stats.h"
#include "stats/exact_numbers.h"
#include "stats/poll.h"

namespace korvanex {

// Why a statistic of binary64 values has no binary64 value.
enum class Binary64Fault : uint8_t {
  kNone,
  kBeyondRange,   // its exact value rounds beyond the binary64 range
  kNegativeRoot,  // the geometric trimmed mean of trimmed means of opposite signs
};

// A statistic that can lie beyond the binary64 range: its value where
// fault is kNone (then finite), else 0.
struct Binary64Value {
  double value = 0;
  Binary64Fault fault = Binary64Fault::kNone;
  bool operator==(const Binary64Value&) const = default;
};

struct Binary64Stats {
  uint64_t count = 0;
  uint64_t nonZeroCount = 0;
  uint64_t positiveCount = 0;
  // The exact sum, for projectedTotal; sum is it rounded once.
  DoubleSum exactSum;
  Binary64Value sum;
  // The exact sum / count; 0 for no values. 1 to 10,000 -> 5000.5.
  double mean = 0;
  // nonZeroCount / the exact sum of the reciprocals of the non-zero values,
  // with its sign: 4, 0, -2 -> -8. Absent with no non-zero value or where
  // that sum is exactly 0 (3, -2, 6); beyond the range where the sum
  // cancels to almost 0.
  std::optional<Binary64Value> harmonicMean;
  // The exact sum of the values above 0 / their count; absent when none.
  std::optional<double> positiveMean;
  // The mean of every trim level k = 0 .. (count - 1) / 2 (values k .. count
  // - 1 - k of the sorted ones): the smallest, the largest, (smallest +
  // largest) / 2 and sqrt(smallest largest). 9, 1, 2 -> 2, 4, 3, sqrt 8.
  // All 0 for no values.
  double trimmedMin = 0;
  double trimmedMax = 0;
  double trimmedMid = 0;
  Binary64Value trimmedGeo;
  // The program's positions in the sorted values v(1) .. v(count):
  // h = count / 2 (whole part), v(h + 1) for an odd count, v(h) and
  // v(h + 1) and their mean for an even one; the quartiles v(1) for one
  // to three values and v(2) or v(1) beside, else the means of v(q),
  // v(q + 1) and of v(3q), v(3q + 1), q = count / 4. 1, 2, 3, 10 -> 2,
  // 2.5, 3, 1.5, 6.5. All 0 for no values.
  double lowerMedian = 0;
  double median = 0;
  double upperMedian = 0;
  double firstQuartile = 0;
  double thirdQuartile = 0;
  // exp(mean of log |x|) over the non-zero values: -4, 1, 4 -> cbrt 16.
  // Absent where no value is positive.
  std::optional<double> geometricMean;
  // Of the sorted values, -0 before +0; NaN for no values.
  double min = 0;
  double max = 0;
  // sqrt(sum (x - mean)^2 / n), and with n - 1 (absent for one value), and
  // that / sqrt(n). NaN for no values.
  Binary64Value populationSd;
  std::optional<Binary64Value> sampleSd;
  std::optional<double> standardError;
  // The type-7 percentiles 25, 50 and 75 (percentile of accurate_stats.h);
  // NaN for no values.
  double typeSevenFirstQuartile = 0;
  double typeSevenMedian = 0;
  double typeSevenThirdQuartile = 0;
};

// The statistics of finite values in any order, which it sorts in place
// (ascending, -0 before +0). ps: further type-7 percentiles, which come
// back in *percentiles in their order (none for no values). poll is called
// every few milliseconds: between blocks of values in every pass, and
// within the sort.
Binary64Stats binary64Stats(std::span<double> values, Poll& poll,
                            std::span<const Percentage> ps = {},
                            std::vector<double>* percentiles = nullptr);

// Sorts finite values ascending, -0 before +0, in place, with a poll every
// few milliseconds. kRadix, the default: a radix sort of the bits in the
// order of the values, 10^7 values in 210 ms (the statistics in 530 ms);
// kComparisons: std::sort and the zeros put in order, its literal twin,
// which the tests hold it to, in 770 ms (the statistics in 1,090 ms).
enum class SortForm : uint8_t { kRadix, kComparisons };
void sortAscending(std::span<double> values, Poll& poll, SortForm form = SortForm::kRadix);

// floor((expectedCount - count) statistic + sum + 1/2), the whole number
// the sum of expectedCount values reaches if every one still missing
// equals statistic, exactly, rounded once to binary64; kBeyondRange where
// it rounds beyond the range. expectedCount 10, count 4, sum 10,
// statistic 2.5 -> 25.
Binary64Value projectedTotal(double expectedCount, uint64_t count, const DoubleSum& sum,
                             double statistic);

}  // namespace korvanex
