// The report of the program's own: German lines on the console, a label, a
// number in its printed form and, for a statistic, its projected total in
// parentheses; the message line of an error in the words of the message
// table.
#pragma once

#include "app/distribution_picture.h"
#include "app/report.h"

#include <utility>
#include <vector>
#include "stats/accurate_stats.h"
#include "textout/printing.h"

namespace korvanex {

class GermanReport : public Report {
 public:
  // With extra (--extra), the statistics other tools show follow the sum
  // line, and the percentiles asked for (--percentiles, with or without
  // --extra) after them, from the values in *state as they are read.
  GermanReport(Console& console, TextStorage& texts, const RunState* state = nullptr,
               bool extra = false, std::vector<Percentage> percentiles = {})
      : console_(console),
        texts_(texts),
        state_(state),
        extra_(extra),
        percentiles_(std::move(percentiles)) {}

  void runBegins(Poll& step) override;
  void expectedTotal(Single expectedCount, Poll& step) override;
  void noValues() override;
  void valuesRead(Single valueCount, Poll& step) override;
  void statistic(Statistic which, Single value, Poll& step) override;
  void projectedTotal(Statistic which, Single total) override;
  void sum(Single valueSum, Poll& step) override;
  int binsRoom() const override { return pictureBinsRoom(console_.windowLines()); }
  void distribution(const Histogram& bins, const Results& r, Poll& step) override;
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
  const RunState* state_;
  bool extra_;
  std::vector<Percentage> percentiles_;
  AccurateStats others_;
  std::vector<double> percentileValues_;
  bool othersKnown_ = false;
};

}  // namespace korvanex
