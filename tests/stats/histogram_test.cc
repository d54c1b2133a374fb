#include "stats/histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

TEST(Histogram, NumberOfBins) {
  // Twice the cube root, rounded up, between 8 and 20, then the room.
  struct Case {
    long n;
    int room;
    int bins;
  };
  const Case cases[] = {
      {1, 20, 8},  {64, 20, 8},      {65, 20, 9},    {857, 20, 19}, {858, 20, 20},
      {1000, 20, 20}, {16383, 20, 20}, {16383, 19, 19}, {300, 5, 5},  {300, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(histogramBins(c.n, c.room), c.bins) << c.n << " values, room " << c.room;
  }
}

// The bin of each value by the definition: the last bin whose lower bound
// is not above it.
std::vector<uint32_t> countsByDefinition(const std::vector<Single>& sorted,
                                         const std::vector<Single>& lower) {
  std::vector<uint32_t> counts(lower.size(), 0);
  for (const Single v : sorted) {
    size_t bin = 0;
    for (size_t i = 0; i < lower.size(); ++i) {
      if (lower[i] <= v) bin = i;
    }
    ++counts[bin];
  }
  return counts;
}

void expectHistogramOf(std::vector<Single> values, int bins) {
  std::sort(values.begin(), values.end());
  CountingPoll poll;
  const Histogram h = histogram(values, bins, poll);
  ASSERT_EQ(h.lower.size(), static_cast<size_t>(bins));
  EXPECT_EQ(poll.polls, bins);
  EXPECT_EQ(bitsOf(h.lower.front()), bitsOf(values.front()));
  EXPECT_EQ(bitsOf(h.max), bitsOf(values.back()));
  EXPECT_TRUE(std::is_sorted(h.lower.begin(), h.lower.end()));
  EXPECT_LE(h.lower.back(), h.max);
  EXPECT_EQ(h.counts, countsByDefinition(values, h.lower));
}

TEST(Histogram, BoundsAndCounts) {
  CountingPoll poll;
  const Histogram h = histogram(std::vector<Single>{1, 2, 3, 4}, 8, poll);
  EXPECT_EQ(h.lower, (std::vector<Single>{1, 1.375, 1.75, 2.125, 2.5, 2.875, 3.25, 3.625}));
  EXPECT_EQ(h.counts, (std::vector<uint32_t>{1, 0, 1, 0, 0, 1, 0, 1}));

  // A value on an inner bound belongs to the bin above it, the largest to
  // the last bin; negatives and zeros of both signs; a range beyond the
  // largest Single; values many orders of magnitude apart; subnormals.
  expectHistogramOf({0, 1, 2, 3, 4, 5, 6, 7, 8}, 8);
  expectHistogramOf({-3, -2, -2, -1.5, 0, -0.0f, 0, 1, 2}, 8);
  expectHistogramOf({-3e38f, 0, 3e38f}, 20);
  expectHistogramOf({1e-3f, 1, 1e3f, 1e6f, 1e9f, 1e12f}, 8);
  expectHistogramOf({0x1p-149f, 0x1p-148f, 0x1p-147f, 0x1p-140f}, 8);
  std::mt19937 random(23);
  for (int round = 0; round < 200; ++round) {
    std::vector<Single> values(1 + random() % 3000);
    for (Single& v : values) {
      const uint32_t bits = random();
      v = std::bit_cast<Single>(bits);
      if (!std::isfinite(v) || round % 2 == 0) v = static_cast<Single>(random() % 1000) / 8;
    }
    expectHistogramOf(values, 1 + static_cast<int>(random() % 20));
  }
}

TEST(Histogram, EqualValuesFillOneBinAndNoValuesNone) {
  CountingPoll poll;
  for (const std::vector<Single>& values :
       {std::vector<Single>{7}, std::vector<Single>{5, 5, 5}, std::vector<Single>{-0.0f, 0}}) {
    const Histogram h = histogram(values, 8, poll);
    EXPECT_EQ(h.lower.size(), 1u);
    EXPECT_EQ(h.counts, std::vector<uint32_t>{static_cast<uint32_t>(values.size())});
  }
  EXPECT_TRUE(histogram(std::vector<Single>{}, 8, poll).counts.empty());
}

}  // namespace
}  // namespace korvanex
