#include "app/result_files.h"

#include "app/input_files.h"
#include "app/report_lines.h"
#include "files/channels.h"
#include "app/run_end.h"
#include "textout/number_text.h"
#include "textout/printing.h"

namespace korvanex {
namespace {

// The statistic of each of the first thirteen rows, in result-file order.
Single rowStatistic(const RunState& s, int row) {
  switch (row) {
    case 0: return s.arithmeticMean;
    case 1: return s.geometricMean;
    case 2: return s.harmonicMean;
    case 3: return s.lowerMedian;
    case 4: return s.upperMedian;
    case 5: return s.firstQuartile;
    case 6: return s.median;
    case 7: return s.thirdQuartile;
    case 8: return s.trimmedMin;
    case 9: return s.trimmedMax;
    case 10: return s.trimmedMid;
    case 11: return s.trimmedGeo;
    default: return s.positiveMean;
  }
}

constexpr int kCountRow = 13;
constexpr int kSumRow = 14;

}  // namespace

void printSumLine(const RunState& s) { printPlainLine("Normale Summe:", s.valueSum); }

void adjustForMissingTotal(RunState& s) {
  keyboardPoll();
  if (widen(s.expectedCount) == widen(0.0f)) {
    keyboardPoll();
    s.valueSum = 0;
    keyboardPoll();
    s.expectedCount = storeSingle(widen(s.valueCount) + widen(1.0f));
  }
}

void writeResultFile(const RunState& s, int row) {
  keyboardPoll();
  openChannel("O", 2, resultFiles[static_cast<size_t>(row)]);
  keyboardPoll();
  selectOutputChannel(2);
  if (row == kCountRow) {
    printNumberLine(s.valueCount);
  } else if (row == kSumRow) {
    printNumberLine(s.valueSum);
  } else {
    printTextLine(projectedTotalText(s, rowStatistic(s, row)));
  }
  keyboardPoll();
  closeChannels({2});
}

void writeResultFiles(const RunState& s) {
  for (int row = 0; row < static_cast<int>(resultFiles.size()); ++row) writeResultFile(s, row);
}

}  // namespace korvanex
