#include "app/result_files.h"

#include "app/report_lines.h"
#include "app/run_end.h"
#include "files/channels.h"
#include "textout/number_text.h"
#include "textout/printing.h"

namespace korvanex {

namespace {

void writeResultFile(const RunState& s, const ResultFile& file) {
  keyboardPoll();
  openChannel("O", 2, file.name);
  keyboardPoll();
  selectOutputChannel(2);
  if (file.form == ResultForm::kPrintedNumber) {
    printNumberLine(file.result(s));
  } else {
    printTextLine(projectedTotalText(s, file.result(s)));
  }
  keyboardPoll();
  closeChannels({2});
}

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

void writeResultFiles(const RunState& s) {
  while (!lockResultDirectory()) keyboardPoll();
  for (const ResultFile& file : resultFiles) writeResultFile(s, file);
  unlockResultDirectory();
}

}  // namespace korvanex
