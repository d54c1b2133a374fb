#include "app/value_reading.h"

#include <string>

#include "app/input_files.h"
#include "app/report_lines.h"
#include "app/run_end.h"
#include "files/channels.h"
#include "files/line_reading.h"
#include "files/number_parsing.h"

namespace korvanex {
namespace {

// A count this high cannot size the values array (error 6 there), however
// many lines follow: counting further would only take time.
constexpr Single kCountBeyondEveryArray = 32768.0f;

// The keyboard is polled before the first line and then every so many
// lines: a few hundred lines take microseconds, so a break or a pause is
// still taken at once.
constexpr int kLinesPerPoll = 256;

}  // namespace

void countValueLines(RunState& s) {
  keyboardPoll();
  openChannel("I", 1, kValuesFile);
  keyboardPoll();
  s.valueCount = 0;
  for (int lines = 0;; ++lines) {
    if (lines % kLinesPerPoll == 0) keyboardPoll();
    if (widen(s.valueCount) >= widen(kCountBeyondEveryArray)) break;
    if (atEndOfFile(1) != 0) break;
    skipLine(1);
    s.valueCount = storeSingle(widen(s.valueCount) + widen(1.0f));
  }
  keyboardPoll();
  closeChannels({1});
  keyboardPoll();
  s.values.allocate(roundToInt16(widen(s.valueCount)));
}

void readValues(RunState& s) {
  keyboardPoll();
  s.valueCount = 0;
  keyboardPoll();
  s.nonZeroCount = 0;
  keyboardPoll();
  s.positiveCount = 0;
  keyboardPoll();
  openChannel("I", 1, kValuesFile);
  const Wide zero = widen(0.0f);
  const Wide one = widen(1.0f);
  std::string line;
  for (int lines = 0;; ++lines) {
    if (lines % kLinesPerPoll == 0) keyboardPoll();
    if (atEndOfFile(1) != 0) break;
    readLine(1, line);
    const Single value = storeSingle(widenDouble(parseNumber(line)));
    s.valueSum = storeSingle(widen(s.valueSum) + widen(value));
    s.valueCount = storeSingle(widen(s.valueCount) + one);
    if (!(widen(value) == zero)) s.nonZeroCount = storeSingle(widen(s.nonZeroCount) + one);
    if (widen(value) > zero) s.positiveCount = storeSingle(widen(s.positiveCount) + one);
    s.values.at(s.valueCount) = value;
    s.arithmeticSum = storeSingle(widen(s.arithmeticSum) + widen(value));
    if (!(widen(value) == zero)) {
      s.reciprocalSum = storeSingle(widen(s.reciprocalSum) + one / widen(value));
    }
    if (widen(value) > zero) s.positiveSum = storeSingle(widen(s.positiveSum) + widen(value));
  }
  keyboardPoll();
  closeChannels({1});
  printPlainLine("Messwerte:", s.valueCount);
}

}  // namespace korvanex
