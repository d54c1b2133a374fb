/*
 * Prints the lines of the median absolute deviation, of the outliers and of the comparison of two
 * samples, with the labels of whichever ComparisonWords it is given. Each function sends its items
 * to the one PrintTarget in reading order, and several items may make up one line, so the call
 * that ends a line matters as much as the text. The poll runs again between the items, also for
 * each outlier of a long list. printComparison prints the table first, then the test lines, then
 * the boxes if the plot is wanted.
 */
#include "app/comparison_lines.h"

#include <algorithm>
#include <string>

#include "app/distribution_picture.h"
#include "textout/number_text.h"

namespace korvanex {
namespace {

constexpr char kPlusMinus[] = "\xF1";  // code page 437

// A number right-aligned in width columns.
std::string column(const std::string& text, size_t width) {
  // Text that fills or exceeds the width still gets one blank before it, so neighbouring columns
  // never run together: at width 7, "123" gets four blanks and "12345678" gets one.
  return std::string(width > text.size() ? width - text.size() : 1, ' ') + text;
}

// "Welch-Test: t = 1.095445, Freiheitsgrade = 6, p = .3153251", then the
// outcome: no difference proven, or the difference with its interval,
// absolute and in percent of the first mean.
void printTest(PrintTarget& target, const std::string& title, const MeanDifference& d,
               const Percentage& level, const ComparisonWords& words, Poll& step) {
  step();
  // The negated comparison also catches a standard error that is NaN; either way the test gets one
  // line, without t, p or an outcome.
  if (!(d.standardError > 0)) {
    printText(target, title + " ");
    printTextLine(target, words.noSpread);
    return;
  }
  printText(target, title);
  step();
  printText(target, " t = " + trimmedAccurateNumberText(d.t) + ",");
  step();
  printText(target, std::string(" ") + words.degrees + " " + trimmedAccurateNumberText(d.degreesOfFreedom) + ",");
  step();
  printTextLine(target, " p = " + trimmedAccurateNumberText(d.p));
  const std::string atLevel = percentageText(level) + words.confidence;
  step();
  if (!d.proven) {
    printTextLine(target, words.noDifference + atLevel + ".");
    return;
  }
  printText(target, words.difference + atLevel + ":");
  step();
  printText(target, " " + trimmedAccurateNumberText(d.difference) + " " + kPlusMinus + " " +
                        trimmedAccurateNumberText(d.halfWidth));
  // percentHalfWidth is read without a test of its own, so it must be set whenever percent is.
  if (d.percent) {
    step();
    printText(target, " (" + trimmedAccurateNumberText(*d.percent) + "% " + kPlusMinus + " " +
                          trimmedAccurateNumberText(*d.percentHalfWidth) + "%)");
  }
  // Ends the line that the items above left open, with or without the percentage.
  printTextLine(target, "");
}

}  // namespace

void printMad(PrintTarget& target, TextStorage& texts, const Mad& mad,
              const ComparisonWords& words, Poll& step) {
  step();
  printText(target, words.madRaw);
  step();
  printAccurateNumberLine(target, texts, mad.raw);
  step();
  printText(target, words.madScaled);
  step();
  printAccurateNumberLine(target, texts, mad.scaled);
}

void printOutliers(PrintTarget& target, TextStorage& texts, const OutlierFindings& o,
                   int room, const ComparisonWords& words, Poll& step) {
  // Counts the far values among all that were found, not only among those listed below.
  const long far = std::count_if(o.found.begin(), o.found.end(),
                                 [](const OutlierFindings::Found& f) { return f.far; });
  step();
  printText(target, words.outliers);
  step();
  printAccurateNumberLine(target, texts, static_cast<double>(o.found.size()));
  step();
  printText(target, words.far);
  step();
  printAccurateNumberLine(target, texts, static_cast<double>(far));
  // Label and both bounds share a line, which only the upper bound ends.
  const auto fences = [&](const char* label, double lower, double upper) {
    step();
    printText(target, label);
    step();
    printAccurateNumber(target, texts, lower);
    step();
    printAccurateNumberLine(target, texts, upper);
  };
  fences(words.innerFences, o.fences.lowerInner, o.fences.upperInner);
  fences(words.outerFences, o.fences.lowerOuter, o.fences.upperOuter);
  // room is raised to 1 before the cast, as a negative int would turn into a huge size_t. Of 5
  // outliers, room 3 lists three and leaves 2 for the last line; room 0 lists one and leaves 4.
  const size_t shown = std::min(o.found.size(), static_cast<size_t>(std::max(room, 1)));
  for (size_t i = 0; i < shown; ++i) {
    const OutlierFindings::Found& f = o.found[i];
    step();
    printText(target, o.file + ":" + std::to_string(f.line) + ":");
    step();
    if (f.far) {
      printNumber(target, texts, f.value);
      printTextLine(target, words.farMark);
    } else {
      printNumberLine(target, texts, f.value);
    }
  }
  if (shown < o.found.size()) {
    step();
    printText(target, words.moreOutliers);
    step();
    printAccurateNumberLine(target, texts, static_cast<double>(o.found.size() - shown));
  }
}

void printComparison(PrintTarget& target, TextStorage& texts, const Comparison& c, bool plot,
                     const ComparisonWords& words, Poll& step) {
  step();
  printTextLine(target, words.compareBefore + percentageText(c.confidence) + words.compareAfter);
  for (int i = 0; i < 2; ++i) {
    step();
    printTextLine(target, std::to_string(i + 1) + ": " + c.files[i]);
  }
  // N in 7 columns, the others in 14: 78 columns for any number text.
  std::string heads = " ";
  heads += column(words.heads[0], 7);
  for (int k = 1; k < 6; ++k) heads += column(words.heads[k], 14);
  step();
  printTextLine(target, heads);
  for (int i = 0; i < 2; ++i) {
    const SampleSummary& s = c.samples[i];
    // The one-digit sample number takes the place of the blank that starts the heads, which keeps
    // the columns in line: 1 + 7 + 5 * 14 = 78.
    std::string row = std::to_string(i + 1) + column(std::to_string(s.count), 7);
    for (const double x : {s.min, s.max, s.median, s.mean, s.sd}) {
      row += column(trimmedAccurateNumberText(x), 14);
    }
    step();
    printTextLine(target, row);
  }
  printTest(target, words.welch, c.welch, c.confidence, words, step);
  if (c.pooled) {
    step();
    printText(target, words.pooledSd);
    step();
    // The pooled test must bring its pooledSd along, as it is read here without a check.
    printAccurateNumberLine(target, texts, *c.pooled->pooledSd);
    printTest(target, words.pooled, *c.pooled, c.confidence, words, step);
  }
  if (plot) drawSampleBoxes(target, c.samples, words.scaleFrom, words.scaleTo, words.boxLegend, step);
}

}  // namespace korvanex
