// The last stage: the sum line, the adjustment for a missing expected
// total, and the fifteen one-line result files.
#pragma once

#include <array>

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
};

// The fifteen result files, in the order in which they are created and
// written.
inline constexpr std::array<ResultFile, 15> resultFiles = {{
    {"KORVANEX.ARI", [](const RunState& s) { return s.results.arithmeticMean; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.GEO", [](const RunState& s) { return s.results.geometricMean; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.HAR", [](const RunState& s) { return s.results.harmonicMean; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.QRA", [](const RunState& s) { return s.results.lowerMedian; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.QRB", [](const RunState& s) { return s.results.upperMedian; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.QR1", [](const RunState& s) { return s.results.firstQuartile; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.QR2", [](const RunState& s) { return s.results.median; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.QR3", [](const RunState& s) { return s.results.thirdQuartile; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.STA", [](const RunState& s) { return s.results.trimmedMin; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.STB", [](const RunState& s) { return s.results.trimmedMax; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.STU", [](const RunState& s) { return s.results.trimmedMid; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.STV", [](const RunState& s) { return s.results.trimmedGeo; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.ALL", [](const RunState& s) { return s.results.positiveMean; },
     ResultForm::kProjectedTotal},
    {"KORVANEX.ANZ", [](const RunState& s) { return s.valueCount; },
     ResultForm::kPrintedNumber},
    {"KORVANEX.SUM", [](const RunState& s) { return s.valueSum; },
     ResultForm::kPrintedNumber},
}};

class Run;

// Tells the report the sum of the values.
void printSumLine(Run& r);
// Without an expected total (0) the projected totals become the rounded
// statistics: valueSum = 0 and expectedCount = valueCount + 1.
void adjustForMissingTotal(Run& r);
// The fifteen files in order, one line each, while the run holds its
// directory against other runs.
void writeResultFiles(Run& r);

}  // namespace korvanex
