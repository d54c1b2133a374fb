// The fast form of the reading of the values: the lines that stand whole in
// the block read ahead and hold a plain number are taken many at a time,
// their numbers read in one pass; every other line is taken as the literal
// form takes it. The differential test (tests/files/value_reader_test.cc)
// and the fuzz target value_reader_fuzz hold it to the literal form.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "files/line_reading.h"
#include "files/line_rule.h"
#include "files/plain_numbers.h"
#include "files/value_reader.h"
#include "files/whole_lines.h"

namespace korvanex {

bool scanWholeLine(const Channel& c, WholeLine* line) {
  if (c.atEnd || c.passedNuls != 0) return false;
  const uint8_t* b = c.buffer.data();
  const uint32_t from = c.position;
  // The bytes up to the first NUL, line end or Ctrl-Z, or else up to the
  // end of the block.
  const uint32_t end = ordinaryRunEnd(b, from, c.count);
  if (end + 1 >= c.count || !isLineEnd(b[end]) || b[end + 1] == kNul ||
      end - from > kLongestLine) {
    return false;
  }
  // The other line-end byte directly behind belongs to this line end.
  line->text = {reinterpret_cast<const char*>(b) + from, end - from};
  line->next = end + (b[end + 1] == lineEndPartner(b[end]) ? 2 : 1);
  line->readable = c.count - from;
  return true;
}

uint32_t skipWholeLines(Channel& c, uint32_t most) {
  if (c.atEnd || c.passedNuls != 0) return 0;
  uint32_t taken = 0;
#if defined(__SSE2__)
  // The NULs, line ends and Ctrl-Zs of sixteen bytes at a time, as bits,
  // each taken in turn: a CR or LF ends the line that began at start, and
  // its partner behind it is passed over.
  // Against the lines taken one by one, this saves 0.05 ms of a whole run
  // at 16,383 values (0.87 ms, bench completeRun/16383): 6%.
  const uint8_t* b = c.buffer.data();
  const uint32_t count = c.count;
  uint32_t start = c.position;
  for (uint32_t chunk = start; taken < most && chunk + 16 <= count; chunk += 16) {
    // Sixty-four bytes at once where the steps below would take them as
    // four chunks counted at once: no NUL and no Ctrl-Z in the 66 bytes
    // from the chunk on, no three line-end bytes in a row, the count within
    // most. The bits of the two bytes behind them come from those bytes.
    while (chunk + 66 <= count && start <= chunk + 1 && chunk + 64 - start <= kLongestLine &&
           taken < most) {
      const LineEndsOf64 look(b + chunk);
      if (!look.byBits) break;
      const uint64_t from = start > chunk ? ~0ull << 1 : ~0ull;
      const uint64_t pairs = look.pairs(from);
      const uint64_t lineEnds = look.lineEnds(from);
      const uint32_t n = static_cast<uint32_t>(std::popcount(lineEnds));
      if (taken + n > most) break;
      taken += n;
      if (lineEnds != 0) {
        const uint32_t last = 63 - static_cast<uint32_t>(std::countl_zero(lineEnds));
        start = chunk + last + 1 + static_cast<uint32_t>((pairs >> last) & 1);
      }
      chunk += 64;
    }
    if (taken == most || chunk + 16 > count) break;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + chunk));
    // Not the bytes before the line: the partner of the last line end.
    const uint32_t from = start > chunk ? ~0u << (start - chunk) : ~0u;
    uint32_t mask = runEndBits(x) & from;
    // Most stretches of lines are counted at once: where the 18 bytes from
    // the chunk on hold no NUL and no Ctrl-Z and no three line-end bytes in
    // a row, a line-end byte ends a line unless the byte before it is its
    // partner and ends one. The line too long and the count beyond most
    // are left to the steps below.
    if (chunk + 18 <= count && chunk + 16 - start <= kLongestLine) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + chunk + 1));
      const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + chunk + 2));
      const uint32_t crX = bytesEqualBits(x, kCr);
      const uint32_t lfX = bytesEqualBits(x, kLf);
      const uint32_t crY = bytesEqualBits(y, kCr);
      const uint32_t lfY = bytesEqualBits(y, kLf);
      const uint32_t endsX = crX | lfX;
      const uint32_t endsZ = lineEndBits(z);
      const uint32_t stops = wholeLineStopBits(x) | wholeLineStopBits(z);
      if (stops == 0 && (endsX & (crY | lfY) & endsZ) == 0) {
        const uint32_t pairs = ((crX & lfY) | (lfX & crY)) & from;
        const uint32_t ends = endsX & from & ~(pairs << 1);
        const uint32_t n = static_cast<uint32_t>(std::popcount(ends));
        if (taken + n <= most) {
          taken += n;
          if (ends != 0) {
            const uint32_t last = 31 - static_cast<uint32_t>(std::countl_zero(ends));
            start = chunk + last + 1 + ((pairs >> last) & 1);
          }
          continue;
        }
      }
    }
    while (mask != 0) {
      const uint32_t end = chunk + static_cast<uint32_t>(std::countr_zero(mask));
      const uint8_t e = b[end];
      // A NUL or Ctrl-Z, a line end whose partner may lie beyond the block
      // or behind NULs, a line too long: byte by byte.
      if (stopsWholeLine(e) || end + 1 >= count || b[end + 1] == kNul ||
          end - start > kLongestLine) {
        c.position = start;
        return taken;
      }
      start = end + (b[end + 1] == lineEndPartner(e) ? 2 : 1);
      if (++taken == most) break;
      mask &= start - chunk < 16 ? ~0u << (start - chunk) : 0;
    }
  }
  c.position = start;
#endif
  for (WholeLine whole; taken < most && peekWholeLine(c, &whole); ++taken) takeWholeLine(c, whole);
  return taken;
}

namespace {

// The next line into target, as readLine takes it: in one step where it
// stands whole in the block read ahead, else byte by byte.
void readLineFast(Channels& channels, int channel, std::string& target) {
  Channel& c = channels.input(channel);
  if (WholeLine whole; peekWholeLine(c, &whole)) {
    target.assign(whole.text);
    takeWholeLine(c, whole);
    return;
  }
  readLine(channels, channel, target);
}

}  // namespace

int addValuesWithoutFault(ValueTotals& s, const double* plain, int parsed) {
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
  return taken;
}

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
  const int taken = addValuesWithoutFault(s, plain, parsed);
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
    readLineFast(channels, channel, line);
    place.text = line;
    const LineReading value = examineLine(line, comma);
    if (value.kind != LineKind::kPlain) findings.note(place.line, line, value);
    place.step = kValueStep;
    addToTotals(totals, storeSingle(widenDouble(value.value)), &place.step);
  }
}

void countValueLinesFast(Channels& channels, int channel, Single& count, long& line,
                         Poll& poll) {
  Channel& c = channels.input(channel);
  for (int lines = 0;;) {
    if (lines % kLinesPerPoll == 0) poll();
    if (!(count < kCountBeyondEveryArray)) break;
    // The lines that stand whole in the block, up to the next poll and the
    // end of the count, are there, and skipLine would take just them. The
    // count stays a whole number far below 2^24: adding them at once is
    // adding them one by one.
    const int room = std::min(kLinesPerPoll - lines % kLinesPerPoll,
                              static_cast<int>(kCountBeyondEveryArray - count));
    if (const uint32_t taken = skipWholeLines(c, static_cast<uint32_t>(room)); taken != 0) {
      lines += static_cast<int>(taken);
      line = lines;
      count = addSingles(count, static_cast<Single>(taken));
      continue;
    }
    if (channels.atEndOfFile(channel) != 0) break;
    line = lines + 1;
    skipLine(channels, channel);
    count = addSingles(count, 1.0f);
    ++lines;
  }
}

}  // namespace korvanex
