// The report of the program's own: German lines on the console, a label, a
// number in its printed form and, for a statistic, its projected total in
// parentheses; the message line of an error in the words of the message
// table.
#pragma once

#include <utility>
#include <vector>

#include "app/distribution_picture.h"
#include "app/report.h"
#include "stats/accurate_stats.h"
#include "textout/printing.h"

namespace korvanex {

class GermanReport : public Report {
 public:
  // With extra (--extra), the statistics other tools show follow the sum
  // line, and the percentiles asked for (--percentiles, with or without
  // --extra) after them, from the accurate statistics the run tells.
  // With plot (--plot), the comparison of --compare draws its samples too.
  GermanReport(Console& console, TextStorage& texts, bool extra = false,
               std::vector<Percentage> percentiles = {}, bool plot = false)
      : console_(console),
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
  void runFails(uint16_t error, const char* file, unsigned line) override;
  void runBroken() override;
  void keyAwaited() override;
  void keyTaken() override;
  FileFault outputFault() const override { return console_.stdoutFault(); }

 private:
  // Label and number in its printed form, then the new line.
  void plainLine(const char* label, Single number, Poll& step);

  Console& console_;
  TextStorage& texts_;
  bool extra_;
  std::vector<Percentage> percentiles_;
  bool plot_;
  bool ended_ = false;        // the run fails or is broken off
  AccurateStatistics others_;
  bool othersKnown_ = false;
};

}  // namespace korvanex
