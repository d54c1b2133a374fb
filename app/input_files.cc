#include "app/input_files.h"

#include "app/report_lines.h"
#include "files/channels.h"
#include "files/line_reading.h"
#include "app/run_end.h"
#include "textout/printing.h"

namespace korvanex {

void readTotalsFile(RunState& s) {
  keyboardPoll();
  openChannel("R", 1, kTotalsFile);
  keyboardPoll();
  s.expectedCount = storeSingle(widen(fileLength(1)));
  keyboardPoll();
  closeChannels({1});
  keyboardPoll();
  if (widen(s.expectedCount) < widen(1.0f)) {
    keyboardPoll();
    s.expectedCount = 0;
  } else {
    keyboardPoll();
    openChannel("I", 1, kTotalsFile);
    keyboardPoll();
    readLine(1, s.totalsLine);
    keyboardPoll();
    s.expectedCount = storeSingle(widenDouble(parseNumber(s.totalsLine)));
  }
  keyboardPoll();
  closeChannels({1});
  printPlainLine("Gesamtwerte:", s.expectedCount);
}

void createEmptyResultFiles() {
  for (const char* name : resultFiles) {
    keyboardPoll();
    openChannel("O", 2, name);
    keyboardPoll();
    closeChannels({2});
  }
}

void checkValuesFile(RunState& s) {
  keyboardPoll();
  openChannel("R", 1, kValuesFile);
  keyboardPoll();
  s.valueCount = storeSingle(widen(fileLength(1)));
  keyboardPoll();
  closeChannels({1});
  keyboardPoll();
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
