// The fast statistics against the plain quadratic ones on random values:
// every Single they leave must have the same bits, and a run that ends must
// end with the same error, after the same polls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "stats/geometric_mean.h"
#include "stats/level_sums.h"
#include "stats/sort.h"
#include "stats/trimmed_means.h"
#include "tests/stats/reference_stats.h"
#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

// Draws values of one kind, chosen per case, so that some cases are full of
// duplicates and signed zeros and others reach the ends of the Single range.
class ValueSource {
 public:
  explicit ValueSource(uint32_t seed) : rng_(seed) {}

  std::vector<Single> draw(int n) { return draw(n, static_cast<int>(rng_() % 8)); }
  std::vector<Single> draw(int n, int kind) {
    kind_ = kind;
    std::vector<Single> values;
    for (int i = 0; i < n; ++i) values.push_back(next());
    return values;
  }
  int kind() const { return kind_; }

 private:
  Single next() {
    switch (kind_ == 7 ? rng_() % 7 : static_cast<uint32_t>(kind_)) {
      case 0: {  // small whole numbers, zeros of both signs
        const int k = static_cast<int>(rng_() % 9) - 4;
        return k == 0 ? signedZero() : static_cast<Single>(k);
      }
      case 1:  // any finite Single
        for (;;) {
          const Single x = std::bit_cast<Single>(static_cast<uint32_t>(rng_()));
          if (std::isfinite(x)) return x;
        }
      case 2:  // moderate magnitudes of both signs
        return rng_() % 10 == 0 ? signedZero() : scaled(-20, 20, true);
      case 3:  // subnormals and tiny values
        if (rng_() % 4 == 0) return signedZero();
        if (rng_() % 2 == 0) {
          const uint32_t bits = static_cast<uint32_t>(rng_() % 0x7fffff + 1);
          return std::bit_cast<Single>(bits | (rng_() % 2 ? 0x80000000u : 0u));
        }
        return scaled(-126, -100, true);
      case 4:  // near the largest Singles, with some small ones
        return rng_() % 3 == 0 ? scaled(-5, 5, true) : scaled(120, 127, true);
      case 5:  // positive only: deep merges of every weight
        return scaled(-30, 30, false);
      default:  // few positive values among zeros and negative values
        if (rng_() % 50 == 0) return scaled(-3, 3, false);
        return rng_() % 2 ? signedZero() : -scaled(-3, 3, false);
    }
  }
  Single signedZero() { return rng_() % 2 ? -0.0f : 0.0f; }
  Single scaled(int lowExponent, int highExponent, bool anySign) {
    const int e =
        lowExponent +
        static_cast<int>(rng_() % static_cast<uint32_t>(highExponent - lowExponent + 1));
    const Single x =
        std::ldexp(1.0f + static_cast<Single>(rng_() % 0x800000) * 0x1p-23f, e);
    return anySign && rng_() % 2 ? -x : x;
  }

  std::mt19937 rng_;
  int kind_ = 0;
};

// The first index at which the two arrays differ, or -1.
int firstDifference(const SingleArray& a, const SingleArray& b) {
  if (a.upper() != b.upper()) return 0;
  for (int i = 0; i <= a.upper(); ++i) {
    if (bitsOf(a.data()[i]) != bitsOf(b.data()[i])) return i;
  }
  return -1;
}

class FastVersusReferenceTest : public ::testing::Test {
 protected:
  // Runs every statistic on fast and on plain copies of the values; gives
  // the error that ended the merges (0 for none, -1 when not compared).
  int compare(const std::vector<Single>& values, bool withMerges = true) {
    const Single n = countOf(values);
    SingleArray fast = arrayOf(values), fastWeights;
    SingleArray plain = arrayOf(values), plainWeights;
    CountingPoll poll;

    // The weights array is the sort's room, as in the run.
    sortValues(fast, n, fastWeights, poll);
    reference::exchangeSort(plain, n);
    EXPECT_EQ(firstDifference(fast, plain), -1) << "sorted values";
    if (HasFailure()) return -1;

    prepareWeights(fastWeights, n, poll);
    reference::prepareWeights(plainWeights, n);
    EXPECT_EQ(firstDifference(fastWeights, plainWeights), -1) << "weights";
    if (HasFailure()) return -1;

    TrimmedMeans p;
    const int trimError = faultOf([&] { p = reference::trimmedMeans(plain, n); });
    // Every vector width the processor has, the widest last.
    for (int lanes : {4, 8, 16}) {
      SCOPED_TRACE(testing::Message() << "at most " << lanes << " lanes");
      TrimmedMeans f;
      LevelSumWorkers workers(n, 4, lanes);
      EXPECT_EQ(faultOf([&] { f = trimmedMeans(fast, n, poll, workers); }), trimError)
          << "trimmed means";
      if (trimError == 0) {
        EXPECT_EQ(bitsOf(f.min), bitsOf(p.min));
        EXPECT_EQ(bitsOf(f.max), bitsOf(p.max));
        EXPECT_EQ(bitsOf(f.mid), bitsOf(p.mid));
        EXPECT_EQ(bitsOf(f.geo), bitsOf(p.geo));
        EXPECT_EQ(f.minLevel, p.minLevel);
        EXPECT_EQ(f.maxLevel, p.maxLevel);
      }
    }
    bool positive = false;
    for (Single v : values) positive = positive || v > 0.0f;
    if (!withMerges || !positive) return -1;
    return compareMerges(fast, fastWeights, n, true);
  }

  // The merges of every vector width on copies of values and weights
  // against the sweeps in one pass (their polls too), and against the full
  // pair loops where literal is true; gives the error that ended them (0
  // for none).
  int compareMerges(const SingleArray& values, const SingleArray& weights, Single n,
                    bool literal) {
    SingleArray plain = values, plainWeights = weights;
    CountingPoll plainPolls;
    Single plainMean = 0;
    const int error = faultOf([&] {
      plainMean = reference::mergeSweepsInOnePass(plain, plainWeights, n, plainPolls);
    });
    if (literal) {
      SingleArray full = values, fullWeights = weights;
      Single fullMean = 0;
      EXPECT_EQ(faultOf([&] { fullMean = reference::mergeSweeps(full, fullWeights, n); }),
                error)
          << "merges of the pair loops";
      if (error == 0) {
        EXPECT_EQ(bitsOf(fullMean), bitsOf(plainMean)) << "pair loops";
        EXPECT_EQ(firstDifference(full, plain), -1) << "merged values of the pair loops";
        EXPECT_EQ(firstDifference(fullWeights, plainWeights), -1)
            << "merged weights of the pair loops";
      }
    }
    // Every vector width the processor has, the widest last.
    for (int lanes : {1, 8}) {
      SCOPED_TRACE(testing::Message()
                   << "merges of at most " << lanes << " pairs at once");
      SingleArray fast = values, fastWeights = weights;
      CountingPoll polls;
      Single fastMean = 0;
      EXPECT_EQ(
          faultOf([&] { fastMean = geometricMean(fast, fastWeights, n, polls, lanes); }),
          error)
          << "merges";
      EXPECT_EQ(polls.polls, plainPolls.polls) << "polls, up to the fault if any";
      if (error == 0) {
        EXPECT_EQ(bitsOf(fastMean), bitsOf(plainMean));
        EXPECT_EQ(firstDifference(fast, plain), -1) << "merged values";
        EXPECT_EQ(firstDifference(fastWeights, plainWeights), -1) << "merged weights";
      }
      if (HasFailure()) break;
    }
    return error;
  }
};

TEST_F(FastVersusReferenceTest, EveryCountUpToSixty) {
  ValueSource source(1);
  for (int n = 0; n <= 60; ++n) {
    for (int round = 0; round < 8; ++round) {
      const std::vector<Single> values = source.draw(n);
      SCOPED_TRACE(testing::Message() << "n " << n << " kind " << source.kind());
      compare(values);
      if (HasFailure()) return;
    }
  }
}

TEST_F(FastVersusReferenceTest, CountsUpToTwoThousand) {
  ValueSource source(2);
  std::mt19937 sizes(3);
  for (int round = 0; round < 16; ++round) {
    const int n = 61 + static_cast<int>(sizes() % 1940);
    const std::vector<Single> values = source.draw(n);
    SCOPED_TRACE(testing::Message() << "n " << n << " kind " << source.kind());
    compare(values);
    if (HasFailure()) return;
  }
}

// The sort alone on many random sets of every kind, at counts it sorts by
// radix; the trimmed means and merges are left to the other cases.
TEST_F(FastVersusReferenceTest, SortOfManyRandomSets) {
  ValueSource source(8);
  std::mt19937 sizes(9);
  for (int round = 0; round < 64; ++round) {
    const int n = 1500 + static_cast<int>(sizes() % 1100);
    const std::vector<Single> values = source.draw(n);
    SCOPED_TRACE(testing::Message() << "n " << n << " kind " << source.kind());
    SingleArray fast = arrayOf(values), room, plain = arrayOf(values);
    CountingPoll poll;
    sortValues(fast, countOf(values), room, poll);
    reference::exchangeSort(plain, countOf(values));
    ASSERT_EQ(firstDifference(fast, plain), -1);
  }
}

// The level sums go in batches of 32, 112 or 384 levels, and the levels
// beyond the last whole batch in one more that overlaps it: counts whose
// levels fill one or two batches exactly, leave one level over or fall one
// short.
TEST_F(FastVersusReferenceTest, CountsAtTheEdgesOfTheBatches) {
  ValueSource source(7);
  for (int levels : {32, 64, 112, 224, 384, 768}) {
    for (int n = 2 * levels - 3; n <= 2 * levels + 2; ++n) {
      const std::vector<Single> values = source.draw(n);
      SCOPED_TRACE(testing::Message() << "n " << n << " kind " << source.kind());
      compare(values, false);
      if (HasFailure()) return;
    }
  }
}

// Counts at which the powers of the last merges leave the extended range,
// so that those merges take the powers of the weight shares instead: equal
// values whose product of powers overflows, underflows to 0 or has an
// infinite factor; the numbers 1 to 1,800; a power that is subnormal next
// to one that makes the product normal again; and random values of the
// kinds that reach far from 1.
TEST_F(FastVersusReferenceTest, MergesBeyondTheExtendedRange) {
  std::vector<Single> whole, subnormalPower(1024, 0x1.eaf504p-17f);
  for (int i = 1; i <= 1800; ++i) whole.push_back(static_cast<Single>(i));
  subnormalPower.resize(1300, 2.0f);
  const std::vector<Single> cases[] = {
      std::vector<Single>(1300, 1e4f), std::vector<Single>(1300, 1e-4f),
      std::vector<Single>(257, 1e30f), whole, subnormalPower};
  for (const std::vector<Single>& values : cases) {
    SCOPED_TRACE(testing::Message()
                 << values.size() << " values from " << values.front());
    EXPECT_EQ(compare(values), 0);
    if (HasFailure()) return;
  }
  ValueSource source(5);
  std::mt19937 sizes(6);
  for (int kind : {1, 3, 4, 5}) {
    const int n = 1000 + static_cast<int>(sizes() % 1001);
    const std::vector<Single> values = source.draw(n, kind);
    SCOPED_TRACE(testing::Message() << "n " << n << " kind " << kind);
    EXPECT_EQ(compare(values), 0);
    if (HasFailure()) return;
  }
}

TEST_F(FastVersusReferenceTest, LargestCount) {
  // The quadratic merge sweeps are too slow here; the sort and the level
  // sums, which share their work among threads at this size, are compared.
  ValueSource source(4);
  // Small whole numbers with zeros of both signs, and zeros and negative
  // values with few positive ones: the order of the signed zeros.
  for (int kind : {0, 6}) {
    const std::vector<Single> values = source.draw(16383, kind);
    SCOPED_TRACE(testing::Message() << "kind " << source.kind());
    compare(values, false);
  }
}

// The merges at the largest count against the sweeps in one pass (the
// pair loops are too slow here): small whole numbers with zeros of both
// signs, zeros and negative values with few positive ones, values of both
// signs, and positive ones only, whose sweeps halve from 16,383 elements
// and end each with a merge of unequal weights.
TEST_F(FastVersusReferenceTest, MergesAtTheLargestCount) {
  ValueSource source(12);
  for (int kind : {0, 6, 2, 5}) {
    const std::vector<Single> values = source.draw(16383, kind);
    SCOPED_TRACE(testing::Message() << "kind " << kind);
    const Single n = countOf(values);
    SingleArray sorted = arrayOf(values), weights;
    CountingPoll poll;
    sortValues(sorted, n, poll);
    prepareWeights(weights, n, poll);
    EXPECT_EQ(compareMerges(sorted, weights, n, false), 0);
    if (HasFailure()) return;
  }
}

// The run merges sorted values; in any other order the merges pair and poll
// as the sweeps do all the same: a positive element waits for its partner
// across negative ones and zeros, and runs of positive ones start and end
// anywhere in a vector, also where few other values break them. Values
// that are not a number take no part, as 0 does.
TEST_F(FastVersusReferenceTest, MergesInAnyOrder) {
  ValueSource source(8);
  std::mt19937 rng(9);
  for (int round = 0; round < 200; ++round) {
    const int n =
        round < 100 ? static_cast<int>(rng() % 120) : static_cast<int>(rng() % 2000);
    std::vector<Single> values = round % 2 == 0 ? source.draw(n, 5) : source.draw(n);
    for (Single& v : values) {
      if (round % 2 == 0 && rng() % 40 == 0)
        v = rng() % 3 == 0 ? -v : (rng() % 2 ? 0.0f : -0.0f);
      if (round % 4 == 3 && rng() % 50 == 0) v = std::numeric_limits<Single>::quiet_NaN();
    }
    SCOPED_TRACE(testing::Message() << "n " << n << " kind " << source.kind());
    SingleArray array = arrayOf(values), weights;
    CountingPoll poll;
    prepareWeights(weights, countOf(values), poll);
    compareMerges(array, weights, countOf(values), n <= 120);
    if (HasFailure()) return;
  }
}

// The run's weights are all 1: only the merges at the ends of a sweep have
// unequal weights, and no merge can fail. Other weights put merges of
// unequal weights at every place of a vector, and weights of 0 or -1 or
// not a number end the run at their merge with error 5, 11 or 6, after the
// same polls.
TEST_F(FastVersusReferenceTest, MergesOfOtherWeights) {
  ValueSource source(10);
  std::mt19937 rng(11);
  const Single failing[] = {0.0f, -1.0f, std::numeric_limits<Single>::quiet_NaN()};
  int errors[12] = {};
  for (int round = 0; round < 300; ++round) {
    const int n =
        round < 150 ? static_cast<int>(rng() % 120) : static_cast<int>(rng() % 3000);
    const std::vector<Single> values = source.draw(n);
    SingleArray array = arrayOf(values), weights;
    CountingPoll poll;
    sortValues(array, countOf(values), poll);
    prepareWeights(weights, countOf(values), poll);
    const bool fail = round % 2 == 1;
    for (int i = 1; i <= n; ++i) {
      if (rng() % 3 == 0) weights[i] = static_cast<Single>(1 + rng() % 3);
      if (fail && rng() % 200 == 0) weights[i] = failing[rng() % 3];
    }
    SCOPED_TRACE(testing::Message() << "n " << n << " kind " << source.kind());
    const int error = compareMerges(array, weights, countOf(values), n <= 120);
    if (error > 0) ++errors[error];
    if (HasFailure()) return;
  }
  // Each error comes about.
  EXPECT_GT(errors[5], 0);
  EXPECT_GT(errors[6], 0);
  EXPECT_GT(errors[11], 0);
}

// A merge that ends the run right before or after a poll: weights of 0 on
// the elements that merge into the element at positions around the 1,024th
// and the 2,048th of the list of the first, second or third sweep, where
// it meets a partner of weight 1, 2 or 4 (error 5). Behind no negative
// values, or behind five, which shift the pairs of the first sweep by one;
// and in the first sweep with three negative values right before the
// element, across which it may be the partner of the element before them.
TEST_F(FastVersusReferenceTest, FaultsNextToThePolls) {
  struct Layout {
    int negativesFirst;
    int span;
    bool negativesBefore;
  };
  const Layout layouts[] = {{0, 1, false}, {0, 2, false}, {0, 4, false}, {5, 1, false},
                            {5, 2, false}, {5, 4, false}, {0, 1, true}};
  for (const Layout& l : layouts) {
    for (int around : {1024, 2048}) {
      for (int position = around - 6; position < around + 6; ++position) {
        const int n = l.negativesFirst + 8300;
        const int first = l.negativesFirst + position * l.span;
        ASSERT_LE(first + l.span, n);
        std::vector<Single> values;
        for (int i = 0; i < n; ++i) {
          const bool negative =
              i < l.negativesFirst || (l.negativesBefore && i < first && i >= first - 3);
          values.push_back(negative ? -1.0f - i : 1.0f + i);
        }
        SingleArray array = arrayOf(values), weights;
        CountingPoll poll;
        prepareWeights(weights, countOf(values), poll);
        for (int i = first; i < first + l.span; ++i) weights[i + 1] = 0;
        SCOPED_TRACE(testing::Message()
                     << l.negativesFirst << " negative values first, "
                     << (l.negativesBefore ? "three right before, " : "")
                     << "weights of 0 at " << first + 1 << " to " << first + l.span);
        EXPECT_EQ(compareMerges(array, weights, countOf(values), false), 5);
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace korvanex
