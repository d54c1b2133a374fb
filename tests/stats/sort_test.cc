// The sort against the exchange sort on value sets that take each way
// through it, and the keyboard polls it makes on each.
#include "stats/sort.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "tests/stats/reference_stats.h"
#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

// The first position at which the sort, with a room of its own, leaves
// other bits than the exchange sort; -1 where there is none.
int firstDifferenceFromTheExchangeSort(const std::vector<Single>& values) {
  SingleArray fast = arrayOf(values), room, plain = arrayOf(values);
  CountingPoll poll;
  sortValues(fast, countOf(values), room, poll);
  reference::exchangeSort(plain, countOf(values));
  for (int i = 1; i <= plain.upper(); ++i) {
    if (bitsOf(fast[i]) != bitsOf(plain[i])) return i;
  }
  return -1;
}

Single anyFinite(std::mt19937& rng) {
  for (;;) {
    const Single x = std::bit_cast<Single>(static_cast<uint32_t>(rng()));
    if (std::isfinite(x)) return x;
  }
}
Single signedZero(std::mt19937& rng) { return rng() % 2 ? -0.0f : 0.0f; }

TEST(Sort, HardCasesAsTheExchangeSortLeavesThem) {
  struct Case {
    const char* name;
    Single (*value)(std::mt19937& rng);
  };
  const Case cases[] = {
      // Every digit of every key the same: no pass moves a value.
      {"equal", [](std::mt19937&) { return 1.5f; }},
      {"equal negative", [](std::mt19937&) { return -3.25f; }},
      {"+0 only", [](std::mt19937&) { return 0.0f; }},
      // Only the top digit differs: one pass moves the values, into the room.
      {"whole numbers 1 to 4",
       [](std::mt19937& rng) { return static_cast<Single>(1 + rng() % 4); }},
      // The lowest digit the same: two passes move them, back again.
      {"1 + k / 4096",
       [](std::mt19937& rng) {
         return std::ldexp(static_cast<Single>(4096 + rng() % 4096), -12);
       }},
      // Zeros of both signs alone, with positive values, among negative ones
      // and among both.
      {"zeros of both signs", [](std::mt19937& rng) { return signedZero(rng); }},
      {"zeros and positive values",
       [](std::mt19937& rng) { return rng() % 3 ? signedZero(rng) : 5.0f; }},
      {"zeros among negative values",
       [](std::mt19937& rng) {
         return rng() % 3 ? signedZero(rng) : -static_cast<Single>(1 + rng() % 8);
       }},
      {"zeros among values of both signs",
       [](std::mt19937& rng) {
         return rng() % 3 ? signedZero(rng)
                          : static_cast<Single>(static_cast<int>(rng() % 9) - 4);
       }},
      // Subnormals of both signs, with the zeros and the smallest normals.
      {"subnormals",
       [](std::mt19937& rng) {
         const uint32_t magnitude = static_cast<uint32_t>(rng() % 0x800001);
         return std::bit_cast<Single>(magnitude | (rng() % 2 ? 0x80000000u : 0u));
       }},
      // The ends of the range and their neighbours.
      {"extremes",
       [](std::mt19937& rng) {
         using Limits = std::numeric_limits<Single>;
         const Single magnitudes[] = {Limits::max(),
                                      0x1.fffffcp+127f,
                                      Limits::min(),
                                      0x1.fffffcp-127f,
                                      Limits::denorm_min(),
                                      1.0f,
                                      0.0f};
         const Single x = magnitudes[rng() % std::size(magnitudes)];
         return rng() % 2 ? -x : x;
       }},
      // A few values anywhere in the range among many equal ones, and any.
      {"equal among any",
       [](std::mt19937& rng) { return rng() % 8 ? 7.0f : anyFinite(rng); }},
      {"any finite", [](std::mt19937& rng) { return anyFinite(rng); }},
  };
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    for (int n : {1, 2, 3, 1535, 1536, 1537, 4000}) {
      std::vector<Single> values;
      for (int i = 0; i < n; ++i) values.push_back(c.value(rng));
      EXPECT_EQ(firstDifferenceFromTheExchangeSort(values), -1) << c.name << ", " << n;
    }
  }
  // The largest count, with values of every kind at once.
  std::vector<Single> values;
  for (int i = 0; i < 16383; ++i) {
    const Case& c = cases[rng() % std::size(cases)];
    values.push_back(c.value(rng));
  }
  EXPECT_EQ(firstDifferenceFromTheExchangeSort(values), -1) << "16,383 of every kind";
}

// The sort is nine steps for the keyboard, one more for every 2,048 negative
// values begun, whichever way it takes.
TEST(Sort, PollsNineStepsAndOneForEvery2048NegativeValues) {
  auto repeated = [](std::vector<Single> part, int n) {
    std::vector<Single> values;
    for (int i = 0; i < n; ++i)
      values.push_back(part[static_cast<size_t>(i) % part.size()]);
    return values;
  };
  std::vector<Single> negativesAndZeros = repeated({-2.0f, -1.0f}, 4097);
  negativesAndZeros.resize(5000, -0.0f);
  struct Case {
    const char* name;
    std::vector<Single> values;
    long polls;
  };
  const Case cases[] = {
      {"no values", {}, 9},
      {"four values", {1, 2, 3, 4}, 9},
      {"2,000 values", repeated({3, 1, 2}, 2000), 9},
      {"2,000 equal values", repeated({3}, 2000), 9},
      {"1,500 negative values", repeated({-3, -1, -2}, 1500), 10},
      {"4,097 negative values and zeros", negativesAndZeros, 12},
      {"16,383 negative values", repeated({-3, -1, -2}, 16383), 17},
  };
  for (const Case& c : cases) {
    SingleArray values = arrayOf(c.values), room;
    CountingPoll poll;
    sortValues(values, countOf(c.values), room, poll);
    EXPECT_EQ(poll.polls, c.polls) << c.name;
  }
}

}  // namespace
}  // namespace korvanex
