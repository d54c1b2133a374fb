#include "stats/comparison.h"

#include <cmath>
#include <limits>

#include "stats/accurate_stats.h"

// Boost.Math, in binary64 throughout (no promotion to long double, whose
// format differs between processors, so that every build gives the same
// bits), returning NaN instead of throwing for arguments outside the
// domain.
#define BOOST_MATH_PROMOTE_DOUBLE_POLICY false
#define BOOST_MATH_DOMAIN_ERROR_POLICY errno_on_error
#define BOOST_MATH_OVERFLOW_ERROR_POLICY errno_on_error
#define BOOST_MATH_EVALUATION_ERROR_POLICY errno_on_error
#define BOOST_MATH_POLE_ERROR_POLICY errno_on_error
// Its root finders include <iostream> for tracing that stays switched off;
// the standard streams' initializer it would bring costs every run of the
// program a tenth of a millisecond at start (6% at 16,383 values), so the
// header stands as included already (libstdc++'s guard).
#define _GLIBCXX_IOSTREAM 1
#include <boost/math/distributions/students_t.hpp>

namespace korvanex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The test from the difference, its standard error and degrees of freedom.
MeanDifference tested(const SampleSummary& first, const SampleSummary& second,
                      double standardError, double df, double confidence) {
  MeanDifference d;
  d.difference = (second.mean - first.mean) + (second.meanResidual - first.meanResidual);
  d.standardError = standardError;
  d.degreesOfFreedom = df;
  if (!(standardError > 0)) {
    d.t = d.p = d.halfWidth = d.lower = d.upper = kNaN;
    return d;
  }
  d.t = d.difference / standardError;
  d.p = 2 * studentsTUpperTail(df, std::fabs(d.t));
  d.halfWidth = studentsTUpperQuantile(df, (100 - confidence) / 200) * standardError;
  d.lower = d.difference - d.halfWidth;
  d.upper = d.difference + d.halfWidth;
  d.proven = d.lower > 0 || d.upper < 0;
  if (first.mean != 0) {
    d.percent = d.difference / first.mean * 100;
    d.percentHalfWidth = d.halfWidth / std::fabs(first.mean) * 100;
  }
  return d;
}

// The sum of values as hi + lo, by error-free additions: exact while the
// bits of the values span no more than about 100 places, and within
// about 2^-100 of the sum otherwise.
struct TwoPart {
  double hi = 0;
  double lo = 0;
};
TwoPart pairSum(std::span<const float> values) {
  TwoPart s;
  for (const float v : values) {
    const double x = v;
    const double sum = s.hi + x;
    const double back = sum - s.hi;
    s.lo += (s.hi - (sum - back)) + (x - back);
    s.hi = sum;
  }
  const double hi = s.hi + s.lo;
  return {hi, s.lo - (hi - s.hi)};
}


SampleSummary summaryFrom(const AccurateStats& a, std::span<const float> values) {
  SampleSummary s;
  s.count = static_cast<long>(values.size());
  s.min = a.min;
  s.max = a.max;
  s.firstQuartile = a.firstQuartile;
  s.median = a.median;
  s.thirdQuartile = a.thirdQuartile;
  s.mean = a.mean;
  // mean * n - sum.hi is exact (one rounding of a product, made exact by
  // fma), so (sum - mean n) / n is what mean lacks.
  const TwoPart sum = pairSum(values);
  const double n = static_cast<double>(values.size());
  s.meanResidual = (std::fma(-s.mean, n, sum.hi) + sum.lo) / n;
  s.sd = a.sampleSd.value_or(0);
  return s;
}

}  // namespace

SampleSummary summaryOf(std::span<const float> values) {
  return summaryFrom(accurateStats(values), values);
}

SampleSummary summaryOfSorted(std::span<const float> ascending) {
  return summaryFrom(accurateStatsOfSorted(ascending), ascending);
}

MeanDifference welchTest(const SampleSummary& first, const SampleSummary& second,
                         double confidence) {
  const double n1 = static_cast<double>(first.count);
  const double n2 = static_cast<double>(second.count);
  const double a = first.sd * first.sd / n1;
  const double b = second.sd * second.sd / n2;
  const double df = (a + b) * (a + b) / (a * a / (n1 - 1) + b * b / (n2 - 1));
  return tested(first, second, std::sqrt(a + b), df, confidence);
}

MeanDifference pooledTest(const SampleSummary& first, const SampleSummary& second,
                          double confidence) {
  const double n1 = static_cast<double>(first.count);
  const double n2 = static_cast<double>(second.count);
  const double df = n1 + n2 - 2;
  const double pooled = std::sqrt(
      ((n1 - 1) * first.sd * first.sd + (n2 - 1) * second.sd * second.sd) / df);
  MeanDifference d = tested(first, second, pooled * std::sqrt(1 / n1 + 1 / n2), df, confidence);
  d.pooledSd = pooled;
  return d;
}

double studentsTUpperQuantile(double df, double tail) {
  if (!(df > 0) || !(tail > 0 && tail < 1)) return kNaN;
  const boost::math::students_t dist(df);
  return boost::math::quantile(boost::math::complement(dist, tail));
}

double studentsTUpperTail(double df, double t) {
  if (!(df > 0) || std::isnan(t)) return kNaN;
  const boost::math::students_t dist(df);
  return boost::math::cdf(boost::math::complement(dist, t));
}

}  // namespace korvanex
