// The report of lines on the console: a label, a number in its printed
// form and, for a statistic, its projected total in parentheses; the
// message line of an error and the key prompt. What it says is one table
// of words for each language: the German one (german_report.cc) and the
// English one (english_report.cc) are the same report in other words.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/comparison_lines.h"
#include "app/distribution_picture.h"
#include "app/report.h"
#include "stats/accurate_stats.h"
#include "textout/printing.h"

namespace korvanex {

// Everything the report says, in code page 437. Each label ends with a
// colon, without a blank: the sign position of the number follows it.
struct ReportWords {
  // The three lines of the banner; the second is notice, the version and
  // date joined.
  const char* title;
  const char* notice;
  const char* date;
  const char* seeAlso;
  const char* address;
  const char* expectedTotal;  // the expected total of values
  const char* noValues;       // the whole line of an empty values file
  const char* valuesRead;     // the number of values
  std::array<const char*, kStatisticCount> statistics;  // in the order of Statistic
  const char* sum;            // the sum of the values
  // --extra: the statistics of other tools, after the sum.
  const char* smallest;
  const char* largest;
  const char* range;
  const char* populationSd;
  const char* sampleSd;
  const char* standardError;
  const char* interpolatedMedian;
  const char* interpolatedFirstQuartile;
  const char* interpolatedThirdQuartile;
  // --percentiles: this, the percentage in its digits and a colon.
  const char* percentile;
  PictureWords picture;  // --plot
  // --outliers, --compare and the median absolute deviation of --extra.
  ComparisonWords comparison;
  // Writes the message line of an error on the console, without the line
  // ends before and after it; the text of a break, written where the
  // output stands; the key prompt after an error.
  void (*writeMessageLine)(Console& console, const RunError& error, const char* file,
                           unsigned line);
  std::string_view (*breakText)();
  std::string_view (*keyPrompt)();
};

class LineReport : public Report {
 public:
  // With extra (--extra), the statistics other tools show follow the sum
  // line, and the percentiles asked for (--percentiles, with or without
  // --extra) after them, from the accurate statistics the run tells.
  // With plot (--plot), the comparison of --compare draws its samples too.
  LineReport(const ReportWords& words, Console& console, TextStorage& texts, bool extra = false,
             std::vector<Percentage> percentiles = {}, bool plot = false)
      : words_(words),
        console_(console),
        texts_(texts),
        extra_(extra),
        percentiles_(std::move(percentiles)),
        plot_(plot) {}

  void runBegins(Poll& step) override;
  void expectedTotal(Single expectedCount, Poll& step) override;
  void noValues() override;
  void valuesRead(Single valueCount, Poll& step) override;
  void statistic(Statistic which, Single value, Poll& step) override;
  void projectedTotal(Statistic which, Single total) override;
  void sum(Single valueSum, Poll& step) override;
  void valuesRead64(const Binary64Counts& counts, Poll& step) override;
  void statistic64(Statistic which, double value, Poll& step) override;
  void projectedTotal64(Statistic which, double total) override;
  void sum64(double valueSum, Poll& step) override;
  int binsRoom() const override { return pictureBinsRoom(console_.windowLines()); }
  void distribution(const Histogram& bins, const Results& r, Poll& step) override;
  void outliers(const OutlierFindings& o, Poll& step) override;
  void comparison(const Comparison& c, Poll& step) override;
  // Only with --extra or --percentiles, while the run goes on: the lines
  // come after the sum, which a run that ends earlier never reaches.
  bool wantsAccurate() const override { return (extra_ || !percentiles_.empty()) && !ended_; }
  void accurateStatistics(const AccurateStatistics& a) override {
    others_ = a;
    othersKnown_ = true;
  }
  void runFails(const RunError& error, const char* file, unsigned line) override;
  void runBroken() override;
  void keyAwaited() override;
  void keyTaken() override;
  FileFault outputFault() const override { return console_.stdoutFault(); }

 private:
  // Label and number in its printed form, then the new line.
  void plainLine(const char* label, Single number, Poll& step);
  // The lines of --extra and --percentiles after the sum.
  void otherLines(Poll& step);

  const ReportWords& words_;
  Console& console_;
  TextStorage& texts_;
  bool extra_;
  std::vector<Percentage> percentiles_;
  bool plot_;
  bool ended_ = false;        // the run fails or is broken off
  AccurateStatistics others_;
  bool othersKnown_ = false;
};

// The report of lines in the words, with what the setup's options add.
std::unique_ptr<Report> makeLineReport(const ReportSetup& setup, const ReportWords& words);

}  // namespace korvanex
