/*
 * Produces the last output of a run: the sum line, then the result files, written one after
 * another through channel 2. The order of calls matters, since adjustForMissingTotal overwrites
 * the sum that printSumLine reports.
 */
#include "app/result_files.h"

#include "app/projected_total.h"
#include "app/run.h"
#include "textout/number_text.h"

namespace korvanex {

namespace {

// The row's line goes into its file through channel 2.
void writeResultFile(Run& r, const ResultFile& file) {
  const RunState& s = r.state;
  r.poll();
  r.channels.open("O", 2, file.name);
  r.poll();
  Channel& channel = r.channels.output(2);
  r.activity.step = "the projected total of a result file";
  if (file.form == ResultForm::kPrintedNumber) {
    printNumberLine(channel, r.texts, file.result(s));
  } else {
    printTextLine(channel, projectedTotalText(r.texts, s, file.result(s)));
  }
  r.activity.step = nullptr;
  r.poll();
  r.channels.close({2});
}

}  // namespace

void printSumLine(Run& r) { r.report().sum(r.state.valueSum, r.keyboard); }

void adjustForMissingTotal(Run& r) {
  RunState& s = r.state;
  r.poll();
  if (widen(s.expectedCount) == widen(0.0f)) {
    r.poll();
    s.valueSum = 0;
    r.poll();
    // One value now counts as missing, so the statistic is taken once: with 4 values, 2.5 gives
    // floor((5 - 4) * 2.5 + 0 + 0.5) = 3.
    s.expectedCount = storeSingle(widen(s.valueCount) + widen(1.0f));
  }
}

void writeResultFiles(Run& r) {
  if (!r.options.resultFiles) return;
  while (!r.channels.lockResultDirectory()) r.poll();
  for (const ResultFile& file : resultFiles) writeResultFile(r, file);
  r.channels.unlockResultDirectory();
}

}  // namespace korvanex
