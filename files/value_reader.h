// The reading of the values file: every line taken as a value into the
// values array, the counts and the running sums. One entry point, in two
// forms that give the same results, polls and faults: the literal form
// takes the bytes one by one by the line rules of line_reading.h and reads
// each line's number byte by byte; the fast form (value_reader_fast.cc)
// takes most lines many at a time from the block read ahead.
#pragma once

#include <string_view>

#include "files/channels.h"
#include "files/line_findings.h"
#include "files/number_parsing.h"
#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"

namespace korvanex {

// The counts and running sums that the reading keeps, where the run keeps
// them.
struct ValueTotals {
  Single& valueCount;
  Single& nonZeroCount;
  Single& positiveCount;
  Single& valueSum;
  Single& arithmeticSum;
  Single& reciprocalSum;  // of 1/x over the non-zero values
  Single& positiveSum;
  SingleArray& values;  // 1..valueCount
};

// Where the reading stands, for the words of an error: the line (from 1),
// its text as read, and the step being taken with its value.
struct ReadingPlace {
  long& line;
  std::string_view& text;
  const char*& step;
};

// The steps a value is taken in, as ReadingPlace::step names them.
inline constexpr char kValueStep[] = "the value";
inline constexpr char kArrayStep[] = "the array of values";
inline constexpr char kSumStep[] = "the sum of the values";
inline constexpr char kReciprocalStep[] = "the sum of the reciprocals, for the harmonic mean,";
inline constexpr char kPositiveSumStep[] = "the sum of the positive values";

// Told each line that is not one plain number, with what it was read as.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void note(long line, std::string_view text, const LineReading& reading) = 0;
};

// The keyboard is polled before the first line and then every so many
// lines: a few hundred lines take microseconds, so a break or a pause is
// still taken at once.
inline constexpr int kLinesPerPoll = 256;

// Takes one value: the next element of values, the counts and every running
// sum, each stored as a Single (an overflow is error 6, more values than
// the array holds error 9). step, when given, is told each step.
[[gnu::always_inline]] inline void addToTotals(ValueTotals& t, Single value,
                                               const char** step) {
  const auto at = [step](const char* what) {
    if (step != nullptr) *step = what;
  };
  // The sums and counts of Singles are binary32 additions (addSingles); the
  // reciprocal is a Wide quotient, whose sum stays Wide (addReciprocal).
  const bool zero = singleIsZero(value);
  const bool positive = value > 0.0f;
  at(kSumStep);
  t.valueSum = addSingles(t.valueSum, value);
  t.valueCount = addSingles(t.valueCount, 1.0f);
  if (!zero) t.nonZeroCount = addSingles(t.nonZeroCount, 1.0f);
  if (positive) t.positiveCount = addSingles(t.positiveCount, 1.0f);
  at(kArrayStep);
  t.values.at(t.valueCount) = value;
  at(kSumStep);
  t.arithmeticSum = addSingles(t.arithmeticSum, value);
  if (!zero) {
    at(kReciprocalStep);
    t.reciprocalSum = addReciprocal(t.reciprocalSum, value);
  }
  at(kPositiveSumStep);
  if (positive) t.positiveSum = addSingles(t.positiveSum, value);
}

enum class ReaderForm { kFast, kLiteral };

// The fast forms' adding of many values at once: plain[0..n) into the array
// and the totals as addToTotals adds them one after another, the sums and
// counts kept in registers meanwhile, up to the first that addToTotals
// would find fault with (a value or sum beyond the range of a Single, the
// end of the array), which is left with the rest to addToTotals. Gives how
// many it took.
int addValuesWithoutFault(ValueTotals& s, const double* plain, int n);

// Every line of the input channel up to the end of its data, each added to
// the totals (which start where the caller set them). poll is called before
// the first line and before every kLinesPerPoll-th; findings is told each
// line that is not plain, in order. The faults are those of readLine, of
// examineLine and of addToTotals, at the line where they arise, with place
// telling that line, its text and the step. At the end place holds the
// last line read (its text cleared).
void readValueLines(Channels& channels, int channel, DecimalComma comma, ValueTotals totals,
                    ReadingPlace place, Poll& poll, FindingSink& findings,
                    ReaderForm form = ReaderForm::kFast);

// The two forms, for the differential test: readValueLines with the form.
void readValueLinesLiterally(Channels& channels, int channel, DecimalComma comma,
                             ValueTotals totals, ReadingPlace place, Poll& poll,
                             FindingSink& findings);
void readValueLinesFast(Channels& channels, int channel, DecimalComma comma, ValueTotals totals,
                        ReadingPlace place, Poll& poll, FindingSink& findings);

// A count this high cannot size the values array (error 6 there), however
// many lines follow: counting further would only take time.
inline constexpr Single kCountBeyondEveryArray = 32768.0f;

// Counts the lines of the input channel up to the end of its data, or until
// count reaches kCountBeyondEveryArray, each added to count (which starts
// where the caller set it) as a binary32 addition, without keeping them.
// poll is called before the first line and before every kLinesPerPoll-th.
// The faults are those of skipLine, at the line where they arise; line
// tells the last line counted, or the one being taken at a fault.
void countValueLines(Channels& channels, int channel, Single& count, long& line, Poll& poll,
                     ReaderForm form = ReaderForm::kFast);
// The two forms, for the differential test: countValueLines with the form.
void countValueLinesLiterally(Channels& channels, int channel, Single& count, long& line,
                              Poll& poll);
void countValueLinesFast(Channels& channels, int channel, Single& count, long& line,
                         Poll& poll);

}  // namespace korvanex
