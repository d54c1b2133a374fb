#include "stats/medians.h"

#include <gtest/gtest.h>

#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

struct Positions {
  Single lower, median, upper, first, third;
};

Positions positionsOf(const std::vector<Single>& sorted) {
  const SingleArray a = arrayOf(sorted);
  CountingPoll poll;
  const Medians m = medians(a, countOf(sorted), poll);
  const Quartiles q = quartiles(a, countOf(sorted), poll);
  return {m.lower, m.median, m.upper, q.first, q.third};
}

void expectPositions(const Positions& got, const Positions& want) {
  EXPECT_EQ(bitsOf(got.lower), bitsOf(want.lower));
  EXPECT_EQ(bitsOf(got.median), bitsOf(want.median));
  EXPECT_EQ(bitsOf(got.upper), bitsOf(want.upper));
  EXPECT_EQ(bitsOf(got.first), bitsOf(want.first));
  EXPECT_EQ(bitsOf(got.third), bitsOf(want.third));
}

TEST(Medians, PositionsByCount) {
  // v(k) = 10 k, so a result names its position: 25 is the mean of v(2)
  // and v(3). The third quartile sits at 3 * (n / 4), not at 3n / 4.
  struct Case {
    int n;
    Positions want;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0}},       {1, {10, 10, 10, 10, 10}},
      {2, {10, 15, 20, 10, 20}},  {3, {20, 20, 20, 10, 20}},
      {4, {20, 25, 30, 15, 35}},  {5, {30, 30, 30, 15, 35}},
      {6, {30, 35, 40, 15, 35}},  {7, {40, 40, 40, 15, 35}},
      {8, {40, 45, 50, 25, 65}},  {9, {50, 50, 50, 25, 65}},
      {12, {60, 65, 70, 35, 95}}, {16383, {81920, 81920, 81920, 40955, 122855}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::vector<Single> sorted;
    for (int k = 1; k <= c.n; ++k) sorted.push_back(static_cast<Single>(10 * k));
    expectPositions(positionsOf(sorted), c.want);
  }
}

TEST(Medians, MeansOfNeighboursAndEqualValues) {
  expectPositions(positionsOf({1, 4}), {1, 2.5f, 4, 1, 4});
  expectPositions(positionsOf({1, 2, 3, 10}), {2, 2.5f, 3, 1.5f, 6.5f});
  expectPositions(positionsOf({-5, -5, 0, 3}), {-5, -2.5f, 0, -5, 1.5f});
  // The sum of the two largest Singles is halved in Wide without overflow.
  const Single big = 0x1.fffffep127f;
  expectPositions(positionsOf({1, 2, big, big}), {2, 0x1.fffffep126f, big, 1.5f, big});
}

}  // namespace
}  // namespace korvanex
