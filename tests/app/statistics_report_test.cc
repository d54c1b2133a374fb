// The statistics stages of the run: which report lines each prints, in
// which order, right after its statistic, and what a fault or a break in
// the middle of one leaves on the report.
#include "app/statistics_report.h"

#include <string>
#include <vector>

#include "app/run_end.h"
#include "app/value_reading.h"
#include "stats/geometric_mean.h"
#include "stats/level_sums.h"
#include "stats/sort.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

class StatisticsReportTest : public FakePlatformTest {
 protected:
  // The run's state as value reading leaves it for these values, built by
  // the same code that reads them.
  RunState& stateWith(const std::vector<Single>& vals) {
    restart();
    fake.stdoutBytes.clear();
    RunState& s = run().state;
    s.values.allocate(static_cast<int16_t>(vals.size()));
    for (const Single v : vals) addValue(s, v);
    s.results.geometricMean = 1;
    return s;
  }
  // The labels of the lines printed so far, each cut after its colon.
  std::vector<std::string> printedLabels() const {
    std::vector<std::string> labels;
    for (const std::string& line : printedLines())
      labels.push_back(line.substr(0, line.find(':') + 1));
    return labels;
  }
  std::vector<std::string> printedLines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = fake.stdoutBytes.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(fake.stdoutBytes.substr(start, end - start));
    }
    return lines;
  }
  // Sorts and prepares the weights, as the run does before the statistics.
  void sortAndWeigh(RunState& s) {
    sortValues(s.values, s.valueCount, s.weights, run().keyboard);
    prepareWeights(s.weights, s.valueCount, run().keyboard);
  }
  // The parts of the run the statistics stages are handed.
  StatisticsStage stage() { return {run().state, run().report(), run().keyboard, run().activity}; }
  LevelSumWorkers workers{16383, 4};
};

TEST_F(StatisticsReportTest, PlainMeanLinesByCondition) {
  struct Case {
    std::vector<Single> values;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {{4, 0, -2},
       {"Arithmetisches Mittel:", "Harmonisches Mittel:",
        "Verallgemeineter Mittelwert:"}},
      // Reciprocals that cancel: no harmonic mean although two are not 0.
      {{2, -2}, {"Arithmetisches Mittel:", "Verallgemeineter Mittelwert:"}},
      {{0, 0, 0}, {"Arithmetisches Mittel:"}},
      {{-1, -3}, {"Arithmetisches Mittel:", "Harmonisches Mittel:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.values));
    stateWith(c.values);
    reportPlainMeans(stage());
    EXPECT_EQ(printedLabels(), c.labels);
  }
  // A mean without a line keeps 0 for its result file.
  RunState& s = stateWith({2, -2});
  reportPlainMeans(stage());
  EXPECT_EQ(s.results.harmonicMean, 0.0f);
}

TEST_F(StatisticsReportTest, EachLineFollowsItsMeanAtOnce) {
  // With no totals file each parenthesis shows valueSum - n * mean.
  stateWith({1, 2, 3, 4});
  reportPlainMeans(stage());
  ASSERT_EQ(printedLines().size(), 3u);
  EXPECT_EQ(printedLines()[0], "Arithmetisches Mittel: 2.5 (0)");

  // A harmonic mean beyond the Single range ends the run after the line of
  // the arithmetic mean.
  RunState& t = stateWith({1, 0});
  t.nonZeroCount = 2;
  t.reciprocalSum = 0x1p-149f;  // 2 / 2^-149 is beyond the Single range
  EXPECT_EQ(runEndsWith([&] { reportPlainMeans(stage()); }), 6);
  EXPECT_EQ(printedLabels().front(), "Arithmetisches Mittel:");
  for (const std::string& label : printedLabels())
    EXPECT_NE(label, "Harmonisches Mittel:");
}

TEST_F(StatisticsReportTest, TrimmedMedianAndGeometricLinesInReportOrder) {
  RunState& s = stateWith({3, 1, 2});
  sortAndWeigh(s);
  computeTrimmedMeans(stage(), workers);
  reportTrimmedMeans(stage());
  reportMediansAndQuartiles(stage());
  reportGeometricMean(stage());
  const std::vector<std::string> want = {
      "Minimaler Stutzwert:",     "Maximaler Stutzwert:", "Mittlerer Stutzwert:",
      "Geometrischer Stutzwert:", "Unterer Median:",      "Medianwert:",
      "Oberer Median:",           "1. Quartil:",          "3. Quartil:",
      "Geometrischer Mittelwert:"};
  EXPECT_EQ(printedLabels(), want);
  EXPECT_EQ(s.results.median, 2.0f);
}

TEST_F(StatisticsReportTest, NoPositiveValueNoGeometricLineAndItsResultStaysOne) {
  for (const std::vector<Single>& values :
       {std::vector<Single>{0, 0}, {-3, -0.0f}, {-1, -2, -3}}) {
    RunState& s = stateWith(values);
    sortAndWeigh(s);
    reportGeometricMean(stage());
    EXPECT_EQ(s.results.geometricMean, 1.0f);
    EXPECT_TRUE(fake.stdoutBytes.empty());
  }
}

TEST_F(StatisticsReportTest, FaultOrBreakInTheTrimmedMeansLeavesNoTrimmedLine) {
  // Sorted, the level-0 sum reaches -6E38 at its second value.
  RunState& s = stateWith({-3e38f, 3e38f, -3e38f, 1});
  sortAndWeigh(s);
  EXPECT_EQ(runEndsWith([&] {
    computeTrimmedMeans(stage(), workers);
    reportTrimmedMeans(stage());
  }), 6);
  for (const std::string& label : printedLabels())
    EXPECT_NE(label, "Minimaler Stutzwert:");

  // At the largest count other threads add level sums while the keyboard
  // is polled; a break ends the run there.
  std::vector<Single> values;
  for (int i = 0; i < 16383; ++i) values.push_back(static_cast<Single>(i % 97));
  RunState& many = stateWith(values);
  sortAndWeigh(many);
  fake.keysAtTake[fake.keyTakes + 4].breakRequest = true;
  EXPECT_EQ(runEndsWith([&] {
    computeTrimmedMeans(stage(), workers);
    reportTrimmedMeans(stage());
  }), kExitBreak);
  for (const std::string& label : printedLabels())
    EXPECT_NE(label, "Minimaler Stutzwert:");
}

}  // namespace
}  // namespace korvanex
