#include "app/input_files.h"

#include <cstdlib>
#include <string>

#include "app/result_files.h"
#include "files/line_reading.h"
#include "files/line_findings.h"

namespace korvanex {
namespace {

// Opens a file on channel 1 in mode "R" by open (which creates a missing
// input file of the program's own, empty), takes its length in bytes and
// closes it again. *made: whether the open created it;
// *missing: whether the file did not exist and was not made.
template <typename Open>
Single measuredLength(const InputStage& r, Open open, bool* made = nullptr,
                      bool* missing = nullptr) {
  r.poll();
  open();
  if (made != nullptr) *made = r.channels.created(1);
  if (missing != nullptr) *missing = r.channels.missing(1);
  r.poll();
  const Single length = storeSingle(widen(r.channels.fileLength(1)));
  r.poll();
  r.channels.close({1});
  r.poll();
  return length;
}

// Every result file exists afterwards with length 0.
void createEmptyResultFiles(const InputStage& r) {
  if (!r.options.resultFiles) return;
  while (!r.channels.lockResultDirectory()) r.poll();
  for (const ResultFile& file : resultFiles) {
    r.poll();
    r.channels.open("O", 2, file.name);
    r.poll();
    r.channels.close({2});
  }
  r.channels.unlockResultDirectory();
}

}  // namespace

void openValues(const InputStage& r, const char* mode) {
  if (r.options.valuesFile.empty()) {
    r.channels.open(mode, 1, kValuesFile);
  } else {
    r.channels.openNamed(mode, 1, r.options.valuesFile, r.options.valuesName);
  }
}

void readTotalsFile(const InputStage& r) {
  RunState& s = r.state;
  if (!r.options.total.empty()) {
    // Given on the command line: the totals file is not looked at.
    r.poll();
    s.expectedCountRead = std::strtod(r.options.total.c_str(), nullptr);
    s.expectedCount = storeSingle(widenDouble(s.expectedCountRead));
    r.report.expectedTotal(s.expectedCount, r.poll);
    return;
  }
  s.expectedCount = measuredLength(r, [&r] { r.channels.open("R", 1, kTotalsFile); });
  if (widen(s.expectedCount) < widen(1.0f)) {
    r.poll();
    s.expectedCount = 0;
  } else {
    r.poll();
    r.channels.open("I", 1, kTotalsFile);
    r.poll();
    std::string firstLine;
    r.activity.file = kTotalsFile;
    r.activity.line = 1;
    readLine(r.channels, 1, firstLine);
    r.activity.text = firstLine;
    r.poll();
    const LineReading total = examineLine(firstLine, r.options.comma);
    r.findings.note(kTotalsFile, 1, firstLine, total);
    r.findings.summarize();
    r.activity.step = kStoringValue;
    s.expectedCount = storeSingle(widenDouble(total.value));
    s.expectedCountRead = s.expectedCount == 0 ? 0 : total.value;
    r.activity = {};
  }
  r.poll();
  r.channels.close({1});
  r.report.expectedTotal(s.expectedCount, r.poll);
}

bool checkValuesFile(const InputStage& r) {
  RunState& s = r.state;
  bool made = false, missing = false;
  s.valueCount = measuredLength(r, [&r] { openValues(r, "R"); }, &made, &missing);
  // Values that were meant to come from elsewhere are easily missed: from
  // a pipe or a file given as standard input.
  if (made || missing) {
    r.platform.writeStderr(
        std::string("korvanex: ") + kValuesFile + ": no such file" +
        (made ? "; made it empty" : "") +
        (r.platform.stdinBringsData()
             ? "; to read the values from standard input, give - or --values=-"
             : "") +
        "\n");
  }
  if (!(widen(s.valueCount) < widen(1.0f))) return true;
  takeNoValuesPath(r);
  return false;
}

void takeNoValuesPath(const InputStage& r) {
  r.poll();
  r.state.valueCount = 0;
  r.poll();
  r.report.noValues();
  r.poll();
  r.channels.close({});
  createEmptyResultFiles(r);
}

}  // namespace korvanex
