#include "app/report_lines.h"

#include "app/run_end.h"
#include "textout/number_text.h"

namespace korvanex {

namespace {

// floor((expectedCount - valueCount) * statistic + valueSum + 0.5), all in
// Wide, stored as a Single: the sum of all expected values if every missing
// one equalled the statistic.
Single projectedTotal(const RunState& s, Single statistic) {
  const Wide total = (widen(s.expectedCount) - widen(s.valueCount)) * widen(statistic) +
                     widen(s.valueSum) + widen(0.5f);
  return storeSingle(floorWhole(total));
}

}  // namespace


TempText projectedTotalText(const RunState& s, Single statistic) {
  return trimLeadingBlanks(numberText(projectedTotal(s, statistic)));
}

void printReportLine(const RunState& s, std::string_view label, Single statistic) {
  keyboardPoll();
  printText(label);
  keyboardPoll();
  printNumber(statistic);
  keyboardPoll();
  printTextLine(joinText(joinText("(", projectedTotalText(s, statistic)), ")"));
}

void printPlainLine(std::string_view label, Single number) {
  keyboardPoll();
  printText(label);
  keyboardPoll();
  printNumberLine(number);
}

}  // namespace korvanex
