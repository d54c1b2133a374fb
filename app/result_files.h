// The last stage: the sum line, the adjustment for a missing expected
// total, and the fifteen one-line result files.
#pragma once

#include <array>

#include <optional>

#include "app/report.h"
#include "app/run_state.h"

namespace korvanex {

// How a result file holds its number.
enum class ResultForm : uint8_t {
  kProjectedTotal,  // the projected total of the statistic, no blanks: "25"
  kPrintedNumber,   // the number in its printed form: " 4 "
};

struct ResultFile {
  const char* name;
  Single (*result)(const RunState& s);
  ResultForm form;
  // The statistic whose projected total the file holds; none for the
  // count and the sum.
  std::optional<Statistic> statistic;
};

// The fifteen result files, in the order in which they are created and
// written.
inline constexpr std::array<ResultFile, 15> resultFiles = {{
    {"KORVANEX.ARI", [](const RunState& s) { return s.results.arithmeticMean; },
     ResultForm::kProjectedTotal, Statistic::kArithmeticMean},
    {"KORVANEX.GEO", [](const RunState& s) { return s.results.geometricMean; },
     ResultForm::kProjectedTotal, Statistic::kGeometricMean},
    {"KORVANEX.HAR", [](const RunState& s) { return s.results.harmonicMean; },
     ResultForm::kProjectedTotal, Statistic::kHarmonicMean},
    {"KORVANEX.QRA", [](const RunState& s) { return s.results.lowerMedian; },
     ResultForm::kProjectedTotal, Statistic::kLowerMedian},
    {"KORVANEX.QRB", [](const RunState& s) { return s.results.upperMedian; },
     ResultForm::kProjectedTotal, Statistic::kUpperMedian},
    {"KORVANEX.QR1", [](const RunState& s) { return s.results.firstQuartile; },
     ResultForm::kProjectedTotal, Statistic::kFirstQuartile},
    {"KORVANEX.QR2", [](const RunState& s) { return s.results.median; },
     ResultForm::kProjectedTotal, Statistic::kMedian},
    {"KORVANEX.QR3", [](const RunState& s) { return s.results.thirdQuartile; },
     ResultForm::kProjectedTotal, Statistic::kThirdQuartile},
    {"KORVANEX.STA", [](const RunState& s) { return s.results.trimmedMin; },
     ResultForm::kProjectedTotal, Statistic::kTrimmedMin},
    {"KORVANEX.STB", [](const RunState& s) { return s.results.trimmedMax; },
     ResultForm::kProjectedTotal, Statistic::kTrimmedMax},
    {"KORVANEX.STU", [](const RunState& s) { return s.results.trimmedMid; },
     ResultForm::kProjectedTotal, Statistic::kTrimmedMid},
    {"KORVANEX.STV", [](const RunState& s) { return s.results.trimmedGeo; },
     ResultForm::kProjectedTotal, Statistic::kTrimmedGeo},
    {"KORVANEX.ALL", [](const RunState& s) { return s.results.positiveMean; },
     ResultForm::kProjectedTotal, Statistic::kPositiveMean},
    {"KORVANEX.ANZ", [](const RunState& s) { return s.valueCount; },
     ResultForm::kPrintedNumber, std::nullopt},
    {"KORVANEX.SUM", [](const RunState& s) { return s.valueSum; },
     ResultForm::kPrintedNumber, std::nullopt},
}};

class Run;

// The row of the result file that holds the statistic.
constexpr const ResultFile& resultFileOf(Statistic statistic) {
  for (const ResultFile& file : resultFiles) {
    if (file.statistic == statistic) return file;
  }
  return resultFiles.front();  // every statistic has its row
}

// Tells the report the sum of the values.
void printSumLine(Run& r);
// Without an expected total (0) the projected totals become the rounded
// statistics: valueSum = 0 and expectedCount = valueCount + 1.
void adjustForMissingTotal(Run& r);
// The fifteen files in order, one line each, while the run holds its
// directory against other runs.
void writeResultFiles(Run& r);

}  // namespace korvanex
