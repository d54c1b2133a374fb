#include "app/value_reading.h"

#include <algorithm>
#include <string>

#include "app/input_files.h"
#include "app/run.h"
#include "files/line_reading.h"
#include "files/line_findings.h"
#include "stats/vector_units.h"

namespace korvanex {
namespace {

// A count this high cannot size the values array (error 6 there), however
// many lines follow: counting further would only take time.
constexpr Single kCountBeyondEveryArray = 32768.0f;

// The most values the array holds.
constexpr long kMostValues = 16383;

// The values file as messages name it.
std::string valuesName(const Run& r) {
  return r.options.valuesFile.empty() ? kValuesFile : r.options.valuesName;
}

// The keyboard is polled before the first line and then every so many
// lines: a few hundred lines take microseconds, so a break or a pause is
// still taken at once.
constexpr int kLinesPerPoll = 256;

}  // namespace

void countValueLines(Run& r) {
  RunState& s = r.state;
  r.poll();
  openValues(r, "I");
  // The values are read from the bytes the count reads; the length that
  // the check of the file took stands in valueCount.
  r.channels.keepBytes(1, static_cast<size_t>(s.valueCount));
  r.poll();
  s.valueCount = 0;
  r.activity.file = valuesName(r);
  r.activity.counting = true;
  Channel& values = r.channels.input(1);
  for (int lines = 0;;) {
    if (lines % kLinesPerPoll == 0) r.poll();
    if (!(s.valueCount < kCountBeyondEveryArray)) break;
    // The lines that stand whole in the block, up to the next poll and the
    // end of the count, are there, and skipLine would take just them. The
    // count stays a whole number far below 2^24: adding them at once is
    // adding them one by one.
    const int room = std::min(kLinesPerPoll - lines % kLinesPerPoll,
                              static_cast<int>(kCountBeyondEveryArray - s.valueCount));
    if (const uint32_t taken = skipWholeLines(values, static_cast<uint32_t>(room)); taken != 0) {
      lines += static_cast<int>(taken);
      r.activity.line = lines;
      s.valueCount = addSingles(s.valueCount, static_cast<Single>(taken));
      continue;
    }
    if (r.channels.atEndOfFile(1) != 0) break;
    r.activity.line = lines + 1;
    skipLine(r.channels, 1);
    s.valueCount = addSingles(s.valueCount, 1.0f);
    ++lines;
  }
  r.poll();
  // A file too long to keep is read again from the start.
  if (!r.channels.rewind(1)) r.channels.close({1});
  r.poll();
  // The first line that does not fit the array, should there be one.
  r.activity.line = kMostValues + 1;
  s.values.allocate(roundToInt16(widen(s.valueCount)));
  r.activity = {};
}

namespace {

constexpr char kPositiveSumStep[] = "the sum of the positive values";

// addValue, inline in the reading of the values, where the activity is
// always told.
[[gnu::always_inline]] inline void takeValue(RunState& s, Single value, Activity* a) {
  const auto step = [a](const char* what) {
    if (a != nullptr) a->step = what;
  };
  // The sums and counts of Singles are binary32 additions (addSingles); the
  // reciprocal is a Wide quotient, whose sum stays Wide (addReciprocal).
  const bool zero = singleIsZero(value);
  const bool positive = value > 0.0f;
  step("the sum of the values");
  s.valueSum = addSingles(s.valueSum, value);
  s.valueCount = addSingles(s.valueCount, 1.0f);
  if (!zero) s.nonZeroCount = addSingles(s.nonZeroCount, 1.0f);
  if (positive) s.positiveCount = addSingles(s.positiveCount, 1.0f);
  step(kStoringInArray);
  s.values.at(s.valueCount) = value;
  step("the sum of the values");
  s.arithmeticSum = addSingles(s.arithmeticSum, value);
  if (!zero) {
    step("the sum of the reciprocals, for the harmonic mean,");
    s.reciprocalSum = addReciprocal(s.reciprocalSum, value);
  }
  step(kPositiveSumStep);
  if (positive) s.positiveSum = addSingles(s.positiveSum, value);
}

// The plain lines that stand whole in the block, up to most of them, taken
// as the line-by-line reading takes them: the lines are parsed first (the
// short numbers' digits, then their scaling, all at once), then
// their values go into the array and the sums and counts, which stay in
// registers meanwhile. A line whose value or sums takeValue would find fault
// with is left, with the lines after it, to the line-by-line reading, which
// ends the run at its place with the same words. Gives how many lines it
// took; the activity's text and step are left as takeValue leaves them
// after the last.
int takePlainLines(RunState& s, Channel& c, int most, Activity& a) {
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
  shortPlainValues(digits, magnitudes, parsed, plain, hasAvx2());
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

void addValue(RunState& s, Single value, Activity* a) { takeValue(s, value, a); }

void readValues(Run& r) {
  RunState& s = r.state;
  r.poll();
  s.valueCount = 0;
  r.poll();
  s.nonZeroCount = 0;
  r.poll();
  s.positiveCount = 0;
  r.poll();
  if (!r.channels.isOpen(1)) openValues(r, "I");
  std::string line;
  Activity& a = r.activity;
  a.file = valuesName(r);
  Channel& values = r.channels.input(1);
  for (int lines = 0;; ++lines) {
    if (lines % kLinesPerPoll == 0) r.poll();
    // Most lines stand whole in the block and hold a plain number: taken
    // many at a time, up to the next poll.
    if (const int taken = takePlainLines(s, values, kLinesPerPoll - lines % kLinesPerPoll, a);
        taken != 0) {
      lines += taken - 1;
      a.line = lines + 1;
      continue;
    }
    // One such line, as the steps below would read it, and nothing to note.
    WholeLine whole;
    double plain;
    if (peekWholeLine(values, &whole) && plainLineValue(whole.text, whole.readable, &plain)) {
      takeWholeLine(values, whole);
      a.line = lines + 1;
      a.text = whole.text;
      a.step = kStoringValue;
      takeValue(s, storeSingle(widenDouble(plain)), &a);
      continue;
    }
    a.text = {};
    if (r.channels.atEndOfFile(1) != 0) break;
    a.line = lines + 1;
    a.step = nullptr;
    readLine(r.channels, 1, line);
    a.text = line;
    const LineReading value = examineLine(line, r.options.comma);
    r.findings.note(a.file, a.line, line, value);
    a.step = kStoringValue;
    const Single stored = storeSingle(widenDouble(value.value));
    takeValue(s, stored, &a);
  }
  a = {};
  r.findings.summarize();
  r.poll();
  r.channels.close({1});
  r.report().valuesRead(s.valueCount, r.keyboard);
}

}  // namespace korvanex
