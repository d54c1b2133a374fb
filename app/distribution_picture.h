// The picture of --plot under the German report: a histogram, one row per
// bin (its lower bound, its count and a bar of blocks as long as the count
// is large), then a box line across the width on one scale from the
// smallest to the largest value, with the quartiles, the median and the
// mean marked, and a line that names the marks. Code page 437 bytes, which
// the console shows in the terminal's character set.
#pragma once

#include <span>

#include "app/run_state.h"
#include "stats/comparison.h"
#include "stats/histogram.h"
#include "stats/poll.h"
#include "textout/printing.h"

namespace korvanex {

// The marks of the box line, as code page 437 bytes.
inline constexpr char kMinMark = '\xC3';     // left tee
inline constexpr char kMaxMark = '\xB4';     // right tee
inline constexpr char kWhisker = '\xC4';     // horizontal line
inline constexpr char kBoxFill = '\xB1';     // medium shade
inline constexpr char kFirstQuartileMark = '[';
inline constexpr char kThirdQuartileMark = ']';
inline constexpr char kMedianMark = '\xB3';  // vertical line
inline constexpr char kMeanMark = '*';
// The bars: a full block per cell and a left half block for a last half.
inline constexpr char kFullBlock = '\xDB';
inline constexpr char kHalfBlock = '\xDD';

// How many bins the picture has room for in a print window of windowLines:
// the title, the box line, the names on up to two lines and the line the
// cursor ends on take five. A redirected report counts as a console of 80
// by 25, a print window of 24 lines: 19.
inline int pictureBinsRoom(int windowLines) { return windowLines - 5; }
inline constexpr int kRedirectedWindowLines = 24;

// The words of the picture, in the report's language (code page 437).
struct PictureWords {
  const char* noSpread;  // the line of equal values: "Keine Streuung, alle Werte gleich:"
  const char* title;     // over the rows: "H\x84ufigkeiten (Klasse ab, Anzahl):"
  // The names of the marks under the box line.
  const char* firstQuartile;
  const char* thirdQuartile;
  const char* mean;
  const char* median;
  const char* covered;  // behind a name whose mark another hides: " (verdeckt)"
};

// Prints the picture of bins on target within its width less one column,
// polling before each item. All values equal: one line that says so.
//   A bar has round(2 * room * count / largest count) half cells, and at
//   least one when the count is not 0, so no value goes unseen; a value x
//   is marked at column round((x - min) / (max - min) * (cells - 1)).
void drawDistribution(PrintTarget& target, TextStorage& texts, const PictureWords& words,
                      const Histogram& bins, const Results& r, Poll& step);

// Samples side by side on one scale from the smallest to the largest
// value of them all: a title (scaleFrom, the smallest, scaleTo, the
// largest), then for each sample its number and a box line from its own
// smallest to its largest value with its interpolated quartiles, median
// and mean marked as drawDistribution marks them, then the legend; within
// the target's width less one column, one poll before each line.
void drawSampleBoxes(PrintTarget& target, std::span<const SampleSummary> samples, const char* scaleFrom,
                     const char* scaleTo, const char* legend, Poll& step);

}  // namespace korvanex
