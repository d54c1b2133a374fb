// The last stage: the sum line, the adjustment for a missing expected
// total, and the fifteen one-line result files.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/activity.h"
#include "app/report.h"
#include "app/run_state.h"
#include "app/statistics.h"
#include "files/channels.h"
#include "stats/poll.h"
#include "textout/printing.h"

namespace korvanex {

// How a result file holds its number.
enum class ResultForm : uint8_t {
  kProjectedTotal,  // the projected total of the statistic, no blanks: "25"
  kPrintedNumber,   // the number in its printed form: " 4 "
};

struct ResultFile {
  const char* name;
  ResultForm form;
  // The statistic whose projected total the file holds (its row of the
  // table of statistics says where its result is kept); none for the count
  // and the sum, which plain names.
  std::optional<Statistic> statistic;
  Single RunState::*plain;
};

// The fifteen result files, in the order in which they are created and
// written.
inline constexpr std::array<ResultFile, 15> resultFiles = {{
    {"KORVANEX.ARI", ResultForm::kProjectedTotal, Statistic::kArithmeticMean, nullptr},
    {"KORVANEX.GEO", ResultForm::kProjectedTotal, Statistic::kGeometricMean, nullptr},
    {"KORVANEX.HAR", ResultForm::kProjectedTotal, Statistic::kHarmonicMean, nullptr},
    {"KORVANEX.QRA", ResultForm::kProjectedTotal, Statistic::kLowerMedian, nullptr},
    {"KORVANEX.QRB", ResultForm::kProjectedTotal, Statistic::kUpperMedian, nullptr},
    {"KORVANEX.QR1", ResultForm::kProjectedTotal, Statistic::kFirstQuartile, nullptr},
    {"KORVANEX.QR2", ResultForm::kProjectedTotal, Statistic::kMedian, nullptr},
    {"KORVANEX.QR3", ResultForm::kProjectedTotal, Statistic::kThirdQuartile, nullptr},
    {"KORVANEX.STA", ResultForm::kProjectedTotal, Statistic::kTrimmedMin, nullptr},
    {"KORVANEX.STB", ResultForm::kProjectedTotal, Statistic::kTrimmedMax, nullptr},
    {"KORVANEX.STU", ResultForm::kProjectedTotal, Statistic::kTrimmedMid, nullptr},
    {"KORVANEX.STV", ResultForm::kProjectedTotal, Statistic::kTrimmedGeo, nullptr},
    {"KORVANEX.ALL", ResultForm::kProjectedTotal, Statistic::kPositiveMean, nullptr},
    {"KORVANEX.ANZ", ResultForm::kPrintedNumber, std::nullopt, &RunState::valueCount},
    {"KORVANEX.SUM", ResultForm::kPrintedNumber, std::nullopt, &RunState::valueSum},
}};

// The row of the result file that holds the statistic.
constexpr const ResultFile& resultFileOf(Statistic statistic) {
  for (const ResultFile& file : resultFiles) {
    if (file.statistic == statistic) return file;
  }
  return resultFiles.front();  // every statistic has its row
}
// The rows of the count and of the sum of the values.
constexpr const ResultFile& plainFileOf(Single RunState::*plain) {
  for (const ResultFile& file : resultFiles) {
    if (file.plain == plain) return file;
  }
  return resultFiles.back();
}
inline constexpr const ResultFile& kCountFile = plainFileOf(&RunState::valueCount);
inline constexpr const ResultFile& kSumFile = plainFileOf(&RunState::valueSum);

// Every statistic has a row, and so have the count and the sum.
static_assert([] {
  for (const StatisticRow& row : statistics) {
    if (resultFileOf(row.which).statistic != row.which) return false;
  }
  return kCountFile.plain == &RunState::valueCount && kSumFile.plain == &RunState::valueSum;
}());

// The number the file holds: the statistic's result, or the count or the
// sum, from the state as it stands.
constexpr Single resultOf(const ResultFile& file, const RunState& s) {
  return file.statistic ? s.results.*rowOf(*file.statistic).result : s.*file.plain;
}
// The line of each file without its line end, in the order of resultFiles,
// from the state as the run writes the files: "25", " 4 ".
std::vector<std::string> resultFileTexts(TextStorage& texts, const RunState& s);

// Tells the report the sum of the values.
void printSumLine(Report& report, const RunState& s, Poll& poll);
// Without an expected total (0) the projected totals become the rounded
// statistics: valueSum = 0 and expectedCount = valueCount + 1.
void adjustForMissingTotal(RunState& s, Poll& poll);
// What the writing of the result files uses of the run: its channels, its
// text storage, the state the files take their numbers from, its keyboard
// poll (called before each step and while another run holds the
// directory), and what the run is doing, for the words of an error.
struct ResultFilesStage {
  Channels& channels;
  TextStorage& texts;
  const RunState& state;
  Poll& poll;
  Activity& activity;
};
// The fifteen files in order, one line each, while the run holds its
// directory against other runs.
void writeResultFiles(const ResultFilesStage& run);
// The same with the line of each file from text, taken once the file is
// open (a fault there leaves it empty and the later ones unchanged).
void writeResultFiles(const ResultFilesStage& run,
                      const std::function<std::string(const ResultFile&)>& text);

}  // namespace korvanex
