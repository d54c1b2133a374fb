// The fast form of the reading of the values: the lines that stand whole in
// the block read ahead and hold a plain number are taken many at a time,
// their numbers read in one pass; every other line is taken as the literal
// form takes it. The differential test (tests/files/value_reader_test.cc)
// and the fuzz target value_reader_fuzz hold it to the literal form.
#include <algorithm>
#include <cmath>
#include <string>

#include "files/line_reading.h"
#include "files/value_reader.h"

namespace korvanex {
namespace {

// The plain lines that stand whole in the block, up to most of them, taken
// as the line-by-line reading takes them: the lines are parsed first (the
// short numbers' digits, then their scaling, all at once), then
// their values go into the array and the sums and counts, which stay in
// registers meanwhile. A line whose value or sums addToTotals would find
// fault with is left, with the lines after it, to the line-by-line
// reading, which ends the run at its place with the same words. Gives how
// many lines it took; the place's text and step are left as addToTotals
// leaves them after the last.
int takePlainLines(ValueTotals& s, Channel& c, int most, ReadingPlace& a) {
  double plain[kLinesPerPoll];
  uint64_t digits[kLinesPerPoll];
  uint8_t magnitudes[kLinesPerPoll];
  uint32_t start[kLinesPerPoll];
  int parsed = 0;
  most = std::min(most, kLinesPerPoll);
  for (WholeLine whole; parsed < most; ++parsed) {
    if (!peekWholeLine(c, &whole) ||
        !plainLineDigits(whole.text, whole.readable, &plain[parsed], &digits[parsed],
                         &magnitudes[parsed])) {
      break;
    }
    start[parsed] = c.position;
    takeWholeLine(c, whole);
  }
  if (parsed == 0) return 0;
  shortPlainValues(digits, magnitudes, parsed, plain);
  // The counts are whole numbers below the array's bound, far below 2^24:
  // counted as integers and added once, they are what adding 1 to them in
  // binary32 line by line makes.
  const int first = static_cast<int>(s.valueCount);
  const int fitting =
      std::isfinite(s.reciprocalSum) ? std::clamp(s.values.upper() - first, 0, parsed) : 0;
  Single valueSum = s.valueSum, arithmeticSum = s.arithmeticSum;
  Single reciprocalSum = s.reciprocalSum, positiveSum = s.positiveSum;
  Single* values = s.values.data();
  int nonZeros = 0, positives = 0;
  int taken = 0;
  for (; taken < fitting; ++taken) {
    Single value;
    if (!doubleStoresAsSingle(plain[taken], &value)) break;
    const bool zero = singleIsZero(value);
    const bool positive = value > 0.0f;
    // Sums that stay finite: each addition is the binary32 addition that
    // addSingles makes.
    const Single sum = valueSum + value;
    const Single arithmetic = arithmeticSum + value;
    const Single positiveTotal = positive ? positiveSum + value : positiveSum;
    // The sum of reciprocals is finite before the first value (else none
    // is taken here), and each step leaves it finite.
    Single reciprocals = reciprocalSum;
    if (!std::isfinite(sum) || !std::isfinite(arithmetic) || !std::isfinite(positiveTotal) ||
        (!zero && !finiteReciprocalAdded(reciprocalSum, value, &reciprocals))) {
      break;
    }
    values[first + 1 + taken] = value;
    valueSum = sum;
    arithmeticSum = arithmetic;
    positiveSum = positiveTotal;
    reciprocalSum = reciprocals;
    nonZeros += zero ? 0 : 1;
    positives += positive ? 1 : 0;
  }
  s.valueCount = static_cast<Single>(first + taken);
  s.nonZeroCount += static_cast<Single>(nonZeros);
  s.positiveCount += static_cast<Single>(positives);
  s.valueSum = valueSum;
  s.arithmeticSum = arithmeticSum;
  s.reciprocalSum = reciprocalSum;
  s.positiveSum = positiveSum;
  if (taken < parsed) c.position = start[taken];
  if (taken > 0) {
    // The last line taken, without its line end, as peekWholeLine gives it.
    const uint32_t next = c.position;
    WholeLine line;
    c.position = start[taken - 1];
    peekWholeLine(c, &line);
    c.position = next;
    a.text = line.text;
    a.step = kPositiveSumStep;
  }
  return taken;
}

}  // namespace

void readValueLinesFast(Channels& channels, int channel, DecimalComma comma, ValueTotals totals,
                        ReadingPlace place, Poll& poll, FindingSink& findings) {
  std::string line;
  Channel& c = channels.input(channel);
  for (long lines = 0;; ++lines) {
    if (lines % kLinesPerPoll == 0) poll();
    // Most lines stand whole in the block and hold a plain number: taken
    // many at a time, up to the next poll. Against every line taken as the
    // others are, this saves 0.17 ms of a whole run at 16,383 values
    // (0.90 ms, bench completeRun/16383 and readingForm): 19%.
    if (const int taken =
            takePlainLines(totals, c, static_cast<int>(kLinesPerPoll - lines % kLinesPerPoll),
                           place);
        taken != 0) {
      lines += taken - 1;
      place.line = lines + 1;
      continue;
    }
    // Any other line, and a plain one whose value or sums end the run, as
    // the literal form takes it.
    place.text = {};
    if (channels.atEndOfFile(channel) != 0) break;
    place.line = lines + 1;
    place.step = nullptr;
    readLine(channels, channel, line);
    place.text = line;
    const LineReading value = examineLine(line, comma);
    if (value.kind != LineKind::kPlain) findings.note(place.line, line, value);
    place.step = kValueStep;
    addToTotals(totals, storeSingle(widenDouble(value.value)), &place.step);
  }
}

}  // namespace korvanex
