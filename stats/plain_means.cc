#include "stats/plain_means.h"

#include "app/report_lines.h"
#include "app/run_end.h"

namespace korvanex {

void computePlainMeans(RunState& s) {
  const Wide zero = widen(0.0f);
  keyboardPoll();
  if (widen(s.valueCount) > zero) {
    keyboardPoll();
    s.arithmeticMean = storeSingle(widen(s.arithmeticMean) / widen(s.valueCount));
    printReportLine(s, "Arithmetisches Mittel:", s.arithmeticMean);
  }
  // The test is on the sum of reciprocals: reciprocals that cancel exactly
  // give no harmonic mean although there are non-zero values.
  keyboardPoll();
  if (!(widen(s.harmonicMean) == zero)) {
    keyboardPoll();
    s.harmonicMean = storeSingle(widen(s.nonZeroCount) / widen(s.harmonicMean));
    printReportLine(s, "Harmonisches Mittel:", s.harmonicMean);
  }
  keyboardPoll();
  if (widen(s.positiveCount) > zero) {
    keyboardPoll();
    s.positiveMean = storeSingle(widen(s.positiveMean) / widen(s.positiveCount));
    printReportLine(s, "Verallgemeineter Mittelwert:", s.positiveMean);
  }
}

}  // namespace korvanex
