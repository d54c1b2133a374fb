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

}  // namespace

void countValueLines(RunState& s) {
  keyboardPoll();
  openChannel("I", 1, kValuesFile);
  keyboardPoll();
  s.valueCount = 0;
  std::string line;
  for (;;) {
    keyboardPoll();
    if (widen(s.valueCount) >= widen(kCountBeyondEveryArray)) break;
    if (atEndOfFile(1) != 0) break;
    keyboardPoll();
    readLine(1, line);
    keyboardPoll();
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
  for (;;) {
    keyboardPoll();
    if (atEndOfFile(1) != 0) break;
    keyboardPoll();
    readLine(1, line);
    keyboardPoll();
    const Single value = storeSingle(widenDouble(parseNumber(line)));
    keyboardPoll();
    s.valueSum = storeSingle(widen(s.valueSum) + widen(value));
    keyboardPoll();
    s.valueCount = storeSingle(widen(s.valueCount) + one);
    keyboardPoll();
    if (!(widen(value) == zero)) {
      keyboardPoll();
      s.nonZeroCount = storeSingle(widen(s.nonZeroCount) + one);
    }
    keyboardPoll();
    if (widen(value) > zero) {
      keyboardPoll();
      s.positiveCount = storeSingle(widen(s.positiveCount) + one);
    }
    keyboardPoll();
    s.values.at(s.valueCount) = value;
    keyboardPoll();
    s.arithmeticSum = storeSingle(widen(s.arithmeticSum) + widen(value));
    keyboardPoll();
    if (!(widen(value) == zero)) {
      keyboardPoll();
      s.reciprocalSum = storeSingle(widen(s.reciprocalSum) + one / widen(value));
    }
    keyboardPoll();
    if (widen(value) > zero) {
      keyboardPoll();
      s.positiveSum = storeSingle(widen(s.positiveSum) + widen(value));
    }
  }
  keyboardPoll();
  closeChannels({1});
  printPlainLine("Messwerte:", s.valueCount);
}

}  // namespace korvanex
