/*
 * Prints the run's results as console lines, taking labels from the word table and sending numbers
 * through the printing functions. Single and binary64 results have separate methods that share the
 * same labels. A statistic takes two calls: the first leaves its line open and the projected total
 * closes it. The accurate statistics have to arrive before the sum, since both sum methods finish
 * by printing the extra lines from them.
 */
#include "app/line_report.h"

#include <memory>
#include <string>

#include "app/projected_total.h"
#include "textout/number_text.h"

namespace korvanex {

// The report keeps references to the words, the console and the text storage, so all three must
// outlive it.
std::unique_ptr<Report> makeLineReport(const ReportSetup& setup, const ReportWords& words) {
  return std::make_unique<LineReport>(words, setup.console, setup.texts, setup.options.extra,
                                      setup.options.percentiles, setup.options.plot);
}

void LineReport::runBegins(Poll& step) {
  step();
  console_.clearScreen();
  step();
  printTextLine(console_, words_.title);
  step();
  std::string versionText;
  assignText(versionText, kVersion);
  step();
  printTextLine(console_,
                joinText(texts_, joinText(texts_, words_.notice, versionText), words_.date));
  step();
  printTextLine(console_, joinText(texts_, words_.seeAlso, words_.address));
}

void LineReport::plainLine(const char* label, Single number, Poll& step) {
  // The poll runs again between label and number, so a break can leave a label alone on its line.
  step();
  printText(console_, label);
  step();
  printNumberLine(console_, texts_, number);
}

void LineReport::expectedTotal(Single expectedCount, Poll& step) {
  plainLine(words_.expectedTotal, expectedCount, step);
}

void LineReport::noValues() { printTextLine(console_, words_.noValues); }

void LineReport::valuesRead(Single valueCount, Poll& step) {
  plainLine(words_.valuesRead, valueCount, step);
}

void LineReport::statistic(Statistic which, Single value, Poll& step) {
  step();
  // The enum value is the index, so a table in another order would put labels beside the wrong
  // numbers.
  printText(console_, words_.statistics[static_cast<size_t>(which)]);
  step();
  printNumber(console_, texts_, value);
}

void LineReport::projectedTotal(Statistic, Single total) {
  // Finishes the line that statistic began: a total of 25 adds "(25)" and the line end.
  printTextLine(console_, joinText(texts_, joinText(texts_, "(", totalText(texts_, total)), ")"));
}

void LineReport::sum(Single valueSum, Poll& step) {
  plainLine(words_.sum, valueSum, step);
  otherLines(step);
}

void LineReport::valuesRead64(const Binary64Counts& counts, Poll& step) {
  step();
  printText(console_, words_.valuesRead);
  step();
  // A double holds whole numbers exactly up to 2^53, so smaller counts lose nothing here.
  printAccurateNumberLine(console_, texts_, static_cast<double>(counts.values));
}

void LineReport::statistic64(Statistic which, double value, Poll& step) {
  step();
  printText(console_, words_.statistics[static_cast<size_t>(which)]);
  step();
  printAccurateNumber(console_, texts_, value);
}

void LineReport::projectedTotal64(Statistic, double total) {
  printTextLine(console_,
                joinText(texts_, joinText(texts_, "(", trimmedAccurateNumberText(total)), ")"));
}

void LineReport::sum64(double valueSum, Poll& step) {
  step();
  printText(console_, words_.sum);
  step();
  printAccurateNumberLine(console_, texts_, valueSum);
  otherLines(step);
}

void LineReport::otherLines(Poll& step) {
  // Until accurateStatistics has been called, others_ holds no results to print.
  if (!othersKnown_) return;
  // The statistics of other tools, in binary64 from the values, each
  // rounded once by the rule of the number text.
  const AccurateStats& a = others_.stats;
  const auto line = [&](const char* label, double x) {
    step();
    printText(console_, label);
    step();
    printAccurateNumberLine(console_, texts_, x);
  };
  if (extra_) {
    line(words_.smallest, a.min);
    line(words_.largest, a.max);
    line(words_.range, a.range);
    line(words_.populationSd, a.populationSd);
    // A value that is absent drops its whole line, label included.
    if (a.sampleSd) line(words_.sampleSd, *a.sampleSd);
    if (a.standardError) line(words_.standardError, *a.standardError);
    line(words_.interpolatedMedian, a.median);
    line(words_.interpolatedFirstQuartile, a.firstQuartile);
    line(words_.interpolatedThirdQuartile, a.thirdQuartile);
    if (others_.mad) printMad(console_, texts_, *others_.mad, words_.comparison, step);
  }
  // "Perzentil 90:", "Perzentil 99.9:": the percentage in its digits.
  for (size_t i = 0; i < percentiles_.size(); ++i) {
    const std::string label = words_.percentile + percentageText(percentiles_[i]) + ":";
    // Results are matched by index, so there must be one for each percentage asked for, in the
    // same order.
    line(label.c_str(), others_.percentiles[i]);
  }
}

void LineReport::distribution(const Histogram& bins, const Results& r, Poll& step) {
  drawDistribution(console_, texts_, words_.picture, bins, r, step);
}

void LineReport::outliers(const OutlierFindings& o, Poll& step) {
  // The list fits a screen with the lines around it.
  printOutliers(console_, texts_, o, console_.windowLines() - 8, words_.comparison, step);
}

void LineReport::comparison(const Comparison& c, Poll& step) {
  printComparison(console_, texts_, c, plot_, words_.comparison, step);
}

// A line end, the message line, a line end.
void LineReport::runFails(const RunError& error, const char* file, unsigned line) {
  ended_ = true;
  // An error can strike between a label and its number; this line end moves the message off that
  // open line.
  console_.writeRaw("\r\n");
  words_.writeMessageLine(console_, error, file, line);
  console_.writeRaw("\r\n");
}

void LineReport::runBroken() {
  ended_ = true;
  // No line end is added, so the text has to bring its own.
  console_.writeRaw(words_.breakText());
}

void LineReport::keyAwaited() {
  console_.writeRaw("\r\n");
  console_.writeRaw(words_.keyPrompt());
}

// keyAwaited leaves the output right behind the prompt; this ends that line.
void LineReport::keyTaken() { console_.writeRaw("\r\n"); }

}  // namespace korvanex
