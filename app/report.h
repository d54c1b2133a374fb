// What the run has to say, told as it happens: the report decides how to
// show it. The German report of the screen is one implementation; one for
// programs shows the same findings in another form. The run knows only
// this interface.
#pragma once

#include <cstdint>

#include "app/run_state.h"
#include "platform/platform.h"
#include "stats/histogram.h"
#include "stats/numeric.h"
#include "stats/poll.h"

namespace korvanex {

// The statistics of the report, in the order of its lines.
enum class Statistic : uint8_t {
  kArithmeticMean,
  kHarmonicMean,
  kPositiveMean,
  kTrimmedMin,
  kTrimmedMax,
  kTrimmedMid,
  kTrimmedGeo,
  kLowerMedian,
  kMedian,
  kUpperMedian,
  kFirstQuartile,
  kThirdQuartile,
  kGeometricMean,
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

  // The run ends by the error (1..255, or a message id) found at the place
  // in the source; an error that follows while the files are closed is
  // told too.
  virtual void runFails(uint16_t error, const char* file, unsigned line) = 0;
  // The run is broken off from the keyboard.
  virtual void runBroken() = 0;
  // Whether the run waits for a key after an error when it runs at the
  // console, as the German report asks; then it is told when it waits and
  // when it has the key.
  virtual bool awaitsKey() const { return true; }
  virtual void keyAwaited() = 0;
  virtual void keyTaken() = 0;
  // The run ends with the status, its files closed: the last thing told.
  virtual void runEnds(int status) { (void)status; }
  // Why the report could not be written out in full (kNone when it was;
  // kClosedByReader when its reader stopped reading, which is no failure).
  virtual FileFault outputFault() const = 0;
};

}  // namespace korvanex
