#include "app/input_files.h"

#include <string>

#include "app/report_lines.h"
#include "app/result_files.h"
#include "app/run_end.h"
#include "files/channels.h"
#include "files/line_reading.h"
#include "files/number_parsing.h"
#include "textout/printing.h"

namespace korvanex {
namespace {

// Opens the input file in mode "R", which creates it empty when missing,
// takes its length in bytes and closes it again.
Single inputFileLength(const char* name) {
  keyboardPoll();
  openChannel("R", 1, name);
  keyboardPoll();
  const Single length = storeSingle(widen(fileLength(1)));
  keyboardPoll();
  closeChannels({1});
  keyboardPoll();
  return length;
}

// Every result file exists afterwards with length 0.
void createEmptyResultFiles() {
  while (!lockResultDirectory()) keyboardPoll();
  for (const ResultFile& file : resultFiles) {
    keyboardPoll();
    openChannel("O", 2, file.name);
    keyboardPoll();
    closeChannels({2});
  }
  unlockResultDirectory();
}

}  // namespace

void readTotalsFile(RunState& s) {
  s.expectedCount = inputFileLength(kTotalsFile);
  if (widen(s.expectedCount) < widen(1.0f)) {
    keyboardPoll();
    s.expectedCount = 0;
  } else {
    keyboardPoll();
    openChannel("I", 1, kTotalsFile);
    keyboardPoll();
    std::string firstLine;
    readLine(1, firstLine);
    keyboardPoll();
    s.expectedCount = storeSingle(widenDouble(parseNumber(firstLine)));
  }
  keyboardPoll();
  closeChannels({1});
  printPlainLine("Gesamtwerte:", s.expectedCount);
}


void checkValuesFile(RunState& s) {
  s.valueCount = inputFileLength(kValuesFile);
  if (!(widen(s.valueCount) < widen(1.0f))) return;

  keyboardPoll();
  s.valueCount = 0;
  keyboardPoll();
  printTextLine("Keine Werte vorhanden.");
  keyboardPoll();
  closeChannels({});
  createEmptyResultFiles();
  keyboardPoll();
  endRun();
}

}  // namespace korvanex
