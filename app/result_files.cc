#include "app/result_files.h"

#include "app/projected_total.h"
#include "textout/number_text.h"

namespace korvanex {

namespace {

// The row's line without its line end: the projected total, or the
// printed form of the count or the sum.
TempText resultFileText(TextStorage& texts, const RunState& s, const ResultFile& file) {
  if (file.form == ResultForm::kPrintedNumber) {
    return makeText(texts, printedNumberText(resultOf(file, s)));
  }
  return projectedTotalText(texts, s, resultOf(file, s));
}

// The row's line, as text gives it once the file is open, goes into its
// file through channel 2.
template <class Text>
void writeResultFile(const ResultFilesStage& r, const ResultFile& file, const Text& text) {
  r.poll();
  r.channels.open("O", 2, file.name);
  r.poll();
  Channel& channel = r.channels.output(2);
  r.activity.step = "the projected total of a result file";
  printTextLine(channel, text(file));
  r.activity.step = nullptr;
  r.poll();
  r.channels.close({2});
}

template <class Text>
void writeEveryResultFile(const ResultFilesStage& r, const Text& text) {
  while (!r.channels.lockResultDirectory()) r.poll();
  for (const ResultFile& file : resultFiles) writeResultFile(r, file, text);
  r.channels.unlockResultDirectory();
}

}  // namespace

std::vector<std::string> resultFileTexts(TextStorage& texts, const RunState& s) {
  std::vector<std::string> lines;
  for (const ResultFile& file : resultFiles) lines.push_back(resultFileText(texts, s, file).bytes());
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
  writeEveryResultFile(r, [&r](const ResultFile& file) {
    return resultFileText(r.texts, r.state, file);
  });
}

void writeResultFiles(const ResultFilesStage& r,
                      const std::function<std::string(const ResultFile&)>& text) {
  writeEveryResultFile(r, text);
}

}  // namespace korvanex
