// The literal form of the reading of the values: each line taken byte by
// byte by the line rules, its number read byte by byte, its value added to
// the totals on its own.
#include "files/value_reader.h"

#include <string>

#include "files/line_reading.h"

namespace korvanex {

void readValueLinesLiterally(Channels& channels, int channel, DecimalComma comma,
                             ValueTotals totals, ReadingPlace place, Poll& poll,
                             FindingSink& findings) {
  std::string line;
  for (long lines = 0;; ++lines) {
    if (lines % kLinesPerPoll == 0) poll();
    // The text is a view into the local string, so it is cleared before that string is
    // overwritten, and before the loop ends and the string goes away.
    place.text = {};
    if (channels.atEndOfFile(channel) != 0) break;
    place.line = lines + 1;
    place.step = nullptr;
    readLineByteByByte(channels, channel, line);
    place.text = line;
    const LineReading value = examineLineByteByByte(line, comma);
    // A noted line is not skipped: the value it was read as still goes into the totals below.
    if (value.kind != LineKind::kPlain) findings.note(place.line, line, value);
    place.step = kValueStep;
    addToTotals(totals, storeSingle(widenDouble(value.value)), &place.step);
  }
}

void readValueLines(Channels& channels, int channel, DecimalComma comma, ValueTotals totals,
                    ReadingPlace place, Poll& poll, FindingSink& findings, ReaderForm form) {
  if (form == ReaderForm::kLiteral) {
    readValueLinesLiterally(channels, channel, comma, totals, place, poll, findings);
  } else {
    readValueLinesFast(channels, channel, comma, totals, place, poll, findings);
  }
}

void countValueLinesLiterally(Channels& channels, int channel, Single& count, long& line,
                              Poll& poll) {
  for (int lines = 0;; ++lines) {
    if (lines % kLinesPerPoll == 0) poll();
    // Tested after the poll and before the channel is touched. From a count of 0, 32,768 lines are
    // taken, then one more poll runs and the loop ends. A NaN count also stops here.
    if (!(count < kCountBeyondEveryArray)) break;
    if (channels.atEndOfFile(channel) != 0) break;
    // Set before the skip, so a fault there names this line while count still excludes it.
    line = lines + 1;
    skipLineByteByByte(channels, channel);
    count = addSingles(count, 1.0f);
  }
}

void countValueLines(Channels& channels, int channel, Single& count, long& line, Poll& poll,
                     ReaderForm form) {
  if (form == ReaderForm::kLiteral) {
    countValueLinesLiterally(channels, channel, count, line, poll);
  } else {
    countValueLinesFast(channels, channel, count, line, poll);
  }
}

}  // namespace korvanex
