// What the run has to say, told as it happens: the report decides how to
// show it. The German report of the screen is one implementation; one for
// programs shows the same findings in another form. The run knows only
// this interface.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "app/reading_findings.h"
#include "app/run_options.h"
#include "app/run_state.h"
#include "app/statistics.h"
#include "platform/platform.h"
#include "stats/comparison.h"
#include "stats/histogram.h"
#include "stats/numeric.h"
#include "stats/outliers.h"
#include "stats/poll.h"
#include "textout/printing.h"

namespace korvanex {

// The version that the banner, the documents and --version name.
inline constexpr const char* kVersion = "1.04";

// An error that ends the run: its number (0: none), the English words
// said of it on standard error (a file's fault in the system's words),
// and the file and line it met.
struct RunError {
  uint16_t error = 0;
  std::string reason;
  std::string file;
  long line = 0;

  // The words without the program's name and the file and line before
  // them: "korvanex: KORVANEX.WRT:2: '1E39' is beyond ..." -> "'1E39' is
  // beyond ...".
  std::string words() const {
    std::string where = "korvanex: ";
    if (!file.empty()) {
      where += quotedName(file) + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
    }
    return reason.compare(0, where.size(), where) == 0 ? reason.substr(where.size()) : reason;
  }
};

// The counts of an --accurate run's values.
struct Binary64Counts {
  uint64_t values = 0;
  uint64_t nonZero = 0;
  uint64_t positive = 0;
};

// What the end of a run tells its report: the status, the error that
// ended it first, the findings of the reading (and the line that --strict
// stopped at), the counts and sums as they stand, and, for a report that
// asks for them (Report::wantsResultTexts) once a run with values has gone
// through, the line of each result file in the order of resultFiles
// (app/result_files.h); empty otherwise.
struct RunEnd {
  int status;
  const RunError& error;  // the first
  const ReadingFindings& findings;
  const RunState& state;
  std::span<const std::string> resultTexts;
};

// With --outliers: the fences of the values and each value beyond the
// inner ones, in the order of the file, with its line.
struct OutlierFindings {
  std::string file;  // the values file, as messages name it
  Fences fences;
  struct Found {
    long line;
    Single value;
    bool far;  // beyond an outer fence too
  };
  std::vector<Found> found;
};

// With --compare: the values (first) and the second set of values, the
// difference of their means by Welch's test and, with --pooled, by
// Student's, at the confidence level.
struct Comparison {
  std::string files[2];  // as messages name them
  SampleSummary samples[2];
  Percentage confidence;
  MeanDifference welch;
  std::optional<MeanDifference> pooled;
};

// A call that shows something in several steps is handed the run's poll,
// step, and calls it before each step, as the run polls before each of its
// own. What the run computes for a report (a projected total) it computes
// itself, between two calls, so that a fault ends every kind of run at the
// same point whatever the report.
class Report {
 public:
  virtual ~Report() = default;

  // The run begins: the screen is cleared and the banner shown.
  virtual void runBegins(Poll& step) = 0;
  // The expected total of values, from the totals file (0: none known).
  virtual void expectedTotal(Single expectedCount, Poll& step) = 0;
  // The values file is empty: no statistic follows.
  virtual void noValues() = 0;
  // The number of values read.
  virtual void valuesRead(Single valueCount, Poll& step) = 0;
  // A statistic; its projected total follows.
  virtual void statistic(Statistic which, Single value, Poll& step) = 0;
  // The projected total of the statistic just told, from the run's counts
  // and sum as they stand during the report.
  virtual void projectedTotal(Statistic which, Single total) = 0;
  // The sum of the values, before the adjustment for a missing total.
  virtual void sum(Single valueSum, Poll& step) = 0;
  // With --plot: how many bins the picture has room for; the run makes at
  // most that many.
  virtual int binsRoom() const { return kMostBins; }
  // With --plot, after the sum and what follows it: the values in bins,
  // with the results whose marks go under them (quartiles, median, mean).
  virtual void distribution(const Histogram& bins, const Results& r, Poll& step) {
    (void)bins, (void)r, (void)step;
  }

  // With --outliers, after the sum and what follows it: the values beyond
  // the fences.
  virtual void outliers(const OutlierFindings& o, Poll& step) { (void)o, (void)step; }
  // With --compare, after that: the comparison of the two sets of values.
  virtual void comparison(const Comparison& c, Poll& step) { (void)c, (void)step; }

  // The run ends by the error (1..255, or a message id) found at the place
  // in the source; an error that follows while the files are closed is
  // told too.
  virtual void runFails(const RunError& error, const char* file, unsigned line) = 0;
  // The run is broken off from the keyboard.
  virtual void runBroken() = 0;
  // Whether the run waits for a key after an error when it runs at the
  // console, as the German report asks; then it is told when it waits and
  // when it has the key.
  virtual bool awaitsKey() const { return true; }
  virtual void keyAwaited() = 0;
  virtual void keyTaken() = 0;
  // --accurate: the run tells these in place of valuesRead, statistic,
  // projectedTotal and sum, each number a binary64 one; the counts of the
  // values read, of those not 0 and of those above 0.
  virtual void valuesRead64(const Binary64Counts& counts, Poll& step) { (void)counts, (void)step; }
  virtual void statistic64(Statistic which, double value, Poll& step) {
    (void)which, (void)value, (void)step;
  }
  virtual void projectedTotal64(Statistic which, double total) { (void)which, (void)total; }
  virtual void sum64(double valueSum, Poll& step) { (void)valueSum, (void)step; }
  // Whether the report shows the accurate statistics of the values; asked
  // once the values are read. Then the run takes them once, of the sorted
  // values before the geometric mean merges them away, or at the end of a
  // run that ends before that, and tells them.
  virtual bool wantsAccurate() const { return false; }
  virtual void accurateStatistics(const AccurateStatistics& a) { (void)a; }
  // Whether the report shows the lines of the result files at the end.
  virtual bool wantsResultTexts() const { return false; }
  // The run ends, its files closed: the last thing told.
  virtual void runEnds(const RunEnd& end) { (void)end; }
  // Why the report could not be written out in full (kNone when it was;
  // kClosedByReader when its reader stopped reading, which is no failure).
  virtual FileFault outputFault() const = 0;
};

// What a report is made with: where it may write and what the command line
// asked it to show. It is never handed the run.
struct ReportSetup {
  Platform& platform;
  Console& console;
  TextStorage& texts;
  const RunOptions& options;
};

// Makes the report that a run tells what it finds; the one place where
// the output is chosen is app/main.cc. Each maker stands in the file of
// its report.
using MakeReport = std::unique_ptr<Report> (*)(const ReportSetup& setup);
// The German report on the run's console (german_report.cc, over the
// report of lines, line_report.h).
std::unique_ptr<Report> makeGermanReport(const ReportSetup& setup);
// The same report in English, --lang=en (english_report.cc).
std::unique_ptr<Report> makeEnglishReport(const ReportSetup& setup);
// No report at all, -q (quiet_report.cc).
std::unique_ptr<Report> makeQuietReport(const ReportSetup& setup);
// One document for programs on standard output, --format=json and tsv
// (document_report.cc).
std::unique_ptr<Report> makeJsonReport(const ReportSetup& setup);
std::unique_ptr<Report> makeTsvReport(const ReportSetup& setup);

}  // namespace korvanex
