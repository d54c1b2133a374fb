#include "app/result_files.h"

#include "app/projected_total.h"
#include "textout/number_text.h"

namespace korvanex {

namespace {

// The row's line goes into its file through channel 2.
void writeResultFile(const ResultFilesStage& r, const ResultFile& file) {
  const RunState& s = r.state;
  r.poll();
  r.channels.open("O", 2, file.name);
  r.poll();
  Channel& channel = r.channels.output(2);
  r.activity.step = "the projected total of a result file";
  if (file.form == ResultForm::kPrintedNumber) {
    printNumberLine(channel, r.texts, resultOf(file, s));
  } else {
    printTextLine(channel, projectedTotalText(r.texts, s, resultOf(file, s)));
  }
  r.activity.step = nullptr;
  r.poll();
  r.channels.close({2});
}

}  // namespace

std::vector<std::string> resultFileTexts(TextStorage& texts, const RunState& s) {
  std::vector<std::string> lines;
  for (const ResultFile& file : resultFiles) {
    lines.push_back(file.form == ResultForm::kPrintedNumber
                        ? printedNumberText(resultOf(file, s))
                        : projectedTotalText(texts, s, resultOf(file, s)).bytes());
  }
  return lines;
}

void printSumLine(Report& report, const RunState& s, Poll& poll) { report.sum(s.valueSum, poll); }

void adjustForMissingTotal(RunState& s, Poll& poll) {
  poll();
  if (widen(s.expectedCount) == widen(0.0f)) {
    poll();
    s.valueSum = 0;
    poll();
    s.expectedCount = storeSingle(widen(s.valueCount) + widen(1.0f));
  }
}

void writeResultFiles(const ResultFilesStage& r) {
  while (!r.channels.lockResultDirectory()) r.poll();
  for (const ResultFile& file : resultFiles) writeResultFile(r, file);
  r.channels.unlockResultDirectory();
}

}  // namespace korvanex
