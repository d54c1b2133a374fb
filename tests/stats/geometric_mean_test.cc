#include <gtest/gtest.h>

#include "stats/geometric_mean.h"
#include "stats/trimmed_means.h"
#include "tests/stats/stats_fixture.h"

namespace korvanex {
namespace {

using GeometricMeanTest = StatsTest;

void sortAndMerge(RunState& s) {
  sortValues(s);
  prepareWeights(s);
  computeGeometricMean(s);
}

TEST_F(GeometricMeanTest, MergedMeanOfTheNonZeroMagnitudes) {
  struct Case {
    std::vector<Single> values;
    Single mean;
  };
  const Case cases[] = {
      {{2, 8}, 4},
      {{1, 2, 4}, 2},               // sqrt 2 of weight 2, then with 4
      {{0, 1, 4, 16}, 4},           // the 0 never takes part
      {{-4, 1, 4}, 2.5198421f},     // cube root of 16
      {{-1, -2, 3, 4}, 2.2133639f}, // fourth root of 24
      {{3, 3, 3, 3}, 3},
      {{1, 2, 3, 4, 5, 6, 7}, 3.3800151f},  // seventh root of 5040
      // One value that is not 0 is its own mean; a negative value next to a
      // single positive one is merged after the sign pass made it positive.
      {{5}, 5},
      {{0, 5, 0}, 5},
      {{-4, 5}, 4.472136f},  // sqrt 20
      {std::vector<Single>(257, 1e-30f), 0},  // the last merge underflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    fake.stdoutBytes.clear();
    RunState s = stateWith(c.values);
    sortAndMerge(s);
    EXPECT_EQ(bitsOf(s.geometricMean), bitsOf(c.mean));
    EXPECT_EQ(printedLabels(), std::vector<std::string>{"Geometrischer Mittelwert:"});
  }
}

TEST_F(GeometricMeanTest, NoPositiveValueNoLineAndMeanStaysOne) {
  for (const std::vector<Single>& values :
       {std::vector<Single>{}, {0, 0}, {-3, -0.0f}, {-1, -2, -3}}) {
    RunState s = stateWith(values);
    sortAndMerge(s);
    EXPECT_EQ(s.geometricMean, 1.0f);
    EXPECT_TRUE(fake.stdoutBytes.empty());
  }
}

TEST_F(GeometricMeanTest, PowerBeyondWideRangeEndsRunBeforeLine) {
  // 256 of weight 1E30 merge fine; merging them with the 257th overflows.
  RunState s = stateWith(std::vector<Single>(257, 1e30f));
  EXPECT_EQ(errorOf([&] { sortAndMerge(s); }), 6);
  for (const std::string& label : printedLabels()) EXPECT_NE(label, "Geometrischer Mittelwert:");
}

}  // namespace
}  // namespace korvanex
