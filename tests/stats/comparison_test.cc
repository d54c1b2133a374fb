/*
 * Checks the Student's t functions and the Welch and pooled tests built on sample summaries
 * against reference numbers. Each sample is first reduced to a SampleSummary, and a test then
 * takes two summaries and a confidence in percent. Differences are the second mean minus the
 * first, and percentages are relative to the first mean. Further tests cover the verdict on either
 * side of p, samples without spread and a first mean of 0.
 */
#include "stats/comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvanex {
namespace {

// The references are computed with mpmath at 50 digits from the same
// binary32 values (tests/stats/comparison_check.py checks many more).
void expectNear(double got, double want, const char* what) {
  // The tolerance is relative, so a want of 0 would demand an exact match.
  EXPECT_NEAR(got, want, std::fabs(want) * 1e-13) << what;
}

// With one degree of freedom the wants have a closed form: the quantile for 0.1 is tan(0.4 pi) =
// 3.0777, and the tail beyond 2 is 1/2 - atan(2) / pi = 0.1476.
TEST(StudentsT, QuantileAndUpperTail) {
  struct Case {
    double df;
    // The probability above the quantile on one side; 0.025 belongs to a two-sided interval of 95
    // percent.
    double tail;
    double quantile;
    // Depends on df alone, not on tail: the probability above t = 2.
    double tailBeyond2;
  };
  const Case cases[] = {
      {6, 0.025, 2.4469118511449699, 0.046213155765837566},
      {17.776, 0.025, 2.1028213103802217, 0.030508911342630456},
      {2.5, 0.0005, 18.277893528130648, 0.078695747878982993},
      {1, 0.1, 3.0776835371752532, 0.14758361765043327},
      {1000, 0.05, 1.6463788172854647, 0.02288517324662582},
  };
  for (const Case& c : cases) {
    expectNear(studentsTUpperQuantile(c.df, c.tail), c.quantile, "quantile");
    expectNear(studentsTUpperTail(c.df, 2), c.tailBeyond2, "upper tail");
  }
  // Arguments outside the domain give NaN, including a tail of 0, whose quantile would be
  // infinite.
  EXPECT_TRUE(std::isnan(studentsTUpperQuantile(0, 0.025)));
  EXPECT_TRUE(std::isnan(studentsTUpperQuantile(5, 0)));
  EXPECT_TRUE(std::isnan(studentsTUpperTail(-1, 2)));
}

// percent and percentHalfWidth are difference and halfWidth over the first mean: in "steps" 1 /
// 2.5 is 40 percent and 2.2337 / 2.5 is 89.35.
struct TestCase {
  const char* name;
  std::vector<float> first;
  std::vector<float> second;
  double confidence;
  bool pooled;
  double difference, standardError, df, t, p, halfWidth, percent, percentHalfWidth;
  bool proven;
};

TEST(MeanDifference, WelchAndPooledAgainstTheReference) {
  // Student's sleep data (extra hours of sleep, two drugs), as binary32.
  const std::vector<float> drug1 = {0.7f, -1.6f, -0.2f, -1.2f, -0.1f, 3.4f, 3.7f, 0.8f, 0.0f, 2.0f};
  const std::vector<float> drug2 = {1.9f, 0.8f, 1.1f, 0.1f, -0.1f, 4.4f, 5.5f, 1.6f, 4.6f, 3.4f};
  // In "steps" the half width is the quantile 2.4469 for 6 degrees of freedom times the standard
  // error 0.91287. The two sleep cases share their standard error because the counts are equal;
  // just the degrees of freedom differ, 17.78 against 10 + 10 - 2 = 18.
  const TestCase cases[] = {
      {"steps", {1, 2, 3, 4}, {2, 3, 4, 5}, 95, false, 1.0, 0.91287092917527686, 6.0,
       1.0954451150103322, 0.31533359620122973, 2.2337146951647055, 40.0, 89.348587806588219,
       false},
      {"sleep, Welch", drug1, drug2, 95, false, 1.5800000064074993, 0.84909102477941178,
       17.776473587022421, 1.8608134585075526, 0.079394141449578908, 1.7854832460514544,
       210.66666563749314, 238.06443067839871, false},
      {"sleep, pooled", drug1, drug2, 95, true, 1.5800000064074993, 0.84909102477941178, 18.0,
       1.8608134585075526, 0.079186715544113094, 1.783874048129916, 210.66666563749314,
       237.84987095744524, false},
      {"unequal spreads at 99.9", {10, 12, 11, 13, 9, 30}, {20, 21, 19, 22}, 99.9, false,
       6.3333333333333333, 3.2829526005987016, 5.3956875788507856, 1.9291577137538762,
       0.1073735579747116, 21.164412489005666, 44.705882352941176, 149.3958528635694, false},
  };
  for (const TestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleSummary a = summaryOf(c.first);
    const SampleSummary b = summaryOf(c.second);
    // summaryOfSorted gets its values in ascending order, so a copy is sorted first.
    std::vector<float> ascending = c.first;
    std::sort(ascending.begin(), ascending.end());
    const SampleSummary sorted = summaryOfSorted(ascending);
    // Exact equality, without a tolerance: both ways to a summary must agree.
    EXPECT_EQ(sorted.mean, a.mean);
    EXPECT_EQ(sorted.meanResidual, a.meanResidual);
    EXPECT_EQ(sorted.sd, a.sd);
    EXPECT_EQ(sorted.median, a.median);
    const MeanDifference d = c.pooled ? pooledTest(a, b, c.confidence) : welchTest(a, b, c.confidence);
    expectNear(d.difference, c.difference, "difference");
    expectNear(d.standardError, c.standardError, "standard error");
    expectNear(d.degreesOfFreedom, c.df, "degrees of freedom");
    expectNear(d.t, c.t, "t");
    expectNear(d.p, c.p, "p");
    expectNear(d.halfWidth, c.halfWidth, "half width");
    // Subtraction brings the bound nearer to 0 and so tightens its tolerance: for Welch on the
    // sleep data it is -0.2055, which allows about 2e-14.
    expectNear(d.lower, c.difference - c.halfWidth, "lower bound");
    expectNear(d.upper, c.difference + c.halfWidth, "upper bound");
    // Must hold before the two are dereferenced below.
    ASSERT_TRUE(d.percent && d.percentHalfWidth);
    expectNear(*d.percent, c.percent, "percent");
    expectNear(*d.percentHalfWidth, c.percentHalfWidth, "percent half width");
    // False throughout this table, as each half width is larger than its difference.
    EXPECT_EQ(d.proven, c.proven);
    EXPECT_EQ(d.pooledSd.has_value(), c.pooled);
  }
}

TEST(MeanDifference, ProvenWhereTheIntervalLeavesOutZero) {
  const SampleSummary a = summaryOf(std::vector<float>{0.7f, -1.6f, -0.2f, -1.2f, -0.1f, 3.4f, 3.7f, 0.8f, 0.0f, 2.0f});
  const SampleSummary b = summaryOf(std::vector<float>{1.9f, 0.8f, 1.1f, 0.1f, -0.1f, 4.4f, 5.5f, 1.6f, 4.6f, 3.4f});
  // p is 0.0794: proven at 90, not at 95.
  EXPECT_TRUE(welchTest(a, b, 90).proven);
  // The half width 1.785 exceeds the difference 1.58, so the interval takes in 0.
  EXPECT_FALSE(welchTest(a, b, 95).proven);
  EXPECT_TRUE(welchTest(b, a, 90).proven);  // the other way round: a negative difference
  EXPECT_LT(welchTest(b, a, 90).upper, 0);
}

TEST(MeanDifference, WithoutSpreadOrWithAFirstMeanOfZero) {
  // No spread in either sample: no test.
  const MeanDifference flat =
      welchTest(summaryOf(std::vector<float>{3, 3}), summaryOf(std::vector<float>{5, 5, 5}), 95);
  // The difference of the means is still given when there is no test.
  EXPECT_EQ(flat.difference, 2);
  EXPECT_EQ(flat.standardError, 0);
  EXPECT_TRUE(std::isnan(flat.t) && std::isnan(flat.p) && std::isnan(flat.halfWidth));
  // No interval exists to leave out 0, so even a difference of 2 is not proven.
  EXPECT_FALSE(flat.proven);
  EXPECT_FALSE(flat.percent);
  // Spread in one sample only: Welch's degrees of freedom are its own.
  const MeanDifference one =
      welchTest(summaryOf(std::vector<float>{3, 3}), summaryOf(std::vector<float>{4, 5, 6}), 95);
  // The variance of 3, 3 is 0 and drops out of Welch's formula, which leaves 3 - 1 = 2 from the
  // second sample.
  EXPECT_EQ(one.degreesOfFreedom, 2);
  // A first mean of 0: no percentages.
  const MeanDifference zero =
      pooledTest(summaryOf(std::vector<float>{-1, 1}), summaryOf(std::vector<float>{2, 3}), 95);
  EXPECT_FALSE(zero.percent);
  EXPECT_FALSE(zero.percentHalfWidth);
  // Only the percentages need a first mean other than 0; the difference 2.5 - 0 stays.
  EXPECT_EQ(zero.difference, 2.5);
}

}  // namespace
}  // namespace korvanex
