// Two samples compared: each summed up, and the difference of their means
// with its confidence interval by Welch's t-test (unequal variances) or
// Student's pooled t-test. Pure functions in binary64; the quantiles and
// the distribution function of Student's t are Boost.Math's.
#pragma once

#include <optional>
#include <span>

namespace korvanex {

// The figures of one sample: its count, extremes, interpolated median and
// quartiles, mean and sample standard deviation (n - 1), as
// accurate_stats.h takes them.
struct SampleSummary {
  long count = 0;
  double min = 0;
  double max = 0;
  double firstQuartile = 0;
  double median = 0;
  double thirdQuartile = 0;
  double mean = 0;
  // The exact mean less mean, to within about 2^-100 of the mean: so that
  // the difference of two close means keeps its digits.
  double meanResidual = 0;
  double sd = 0;  // 0 for one value
};
// Of values in any order (at least one), and of values already ascending
// without a sort of their own.
SampleSummary summaryOf(std::span<const float> values);
SampleSummary summaryOfSorted(std::span<const float> ascending);

// The difference of the second mean from the first, second - first, with
// its two-sided confidence interval and the test of equal means.
//   t = difference / standardError, p = 2 P(T > |t|) for T of Student's t
//   with degreesOfFreedom, halfWidth = its quantile at 1 - (1 - level) / 2
//   times standardError.
// The percentages are of the first mean (absent when it is 0). proven: the
// interval leaves out 0. Where the standard error is 0 (no spread in
// either sample), t, p and the interval are NaN and nothing is proven.
struct MeanDifference {
  double difference = 0;
  double standardError = 0;
  double degreesOfFreedom = 0;
  double t = 0;
  double p = 0;
  double halfWidth = 0;
  double lower = 0;
  double upper = 0;
  std::optional<double> percent;
  std::optional<double> percentHalfWidth;
  bool proven = false;
  // Pooled: the pooled standard deviation; absent for Welch's test.
  std::optional<double> pooledSd;
};

// confidence in percent, above 0 and below 100: 95 takes the quantile at
// 0.975. Both samples of two values or more.
//   1, 2, 3, 4 against 2, 3, 4, 5 at 95: difference 1, se 0.912870929,
//   df 6, t 1.095445115, p 0.315325, halfWidth 2.233711
MeanDifference welchTest(const SampleSummary& first, const SampleSummary& second,
                         double confidence);
MeanDifference pooledTest(const SampleSummary& first, const SampleSummary& second,
                          double confidence);

// Student's t with degrees of freedom df (> 0, fractional too): its
// quantile where the upper tail holds tail (0 < tail < 1), and the upper
// tail beyond t. NaN for arguments outside those ranges.
//   df 6, tail 0.025 -> 2.446911851   df 6, t 2.446911851 -> 0.025
double studentsTUpperQuantile(double df, double tail);
double studentsTUpperTail(double df, double t);

}  // namespace korvanex
