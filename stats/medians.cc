#include "stats/medians.h"

#include "app/report_lines.h"
#include "app/run_end.h"

namespace korvanex {
namespace {

// v(position): the position comes from the 32-bit index arithmetic and is
// narrowed to 16 bits before the checked access.
Single valueAt(RunState& s, int32_t position) {
  return s.values.at(widen(static_cast<int32_t>(narrowToInt16(position))));
}

// (v(a) + v(a + 1)) / 2, summed and halved in Wide, stored once.
Single meanOfNeighbours(RunState& s, int32_t a) {
  const Wide low = widen(valueAt(s, a));
  const Wide high = widen(valueAt(s, addOneInt32(a)));
  return storeSingle((low + high) / widen(2.0f));
}

}  // namespace

void computeMedians(RunState& s) {
  keyboardPoll();
  const int32_t n = roundToInt32(widen(s.valueCount));
  const int32_t h = divInt32(n, 2);
  keyboardPoll();
  if (n == 0) {
    keyboardPoll();
    s.median = 0;
    keyboardPoll();
    s.lowerMedian = 0;
    keyboardPoll();
    s.upperMedian = 0;
  } else if (modInt32(n, 2) == 0) {
    keyboardPoll();
    s.median = meanOfNeighbours(s, h);
    keyboardPoll();
    s.lowerMedian = valueAt(s, h);
    keyboardPoll();
    s.upperMedian = valueAt(s, addOneInt32(h));
  } else {
    keyboardPoll();
    s.median = valueAt(s, addOneInt32(h));
    keyboardPoll();
    s.lowerMedian = s.median;
    keyboardPoll();
    s.upperMedian = s.median;
  }
}

void computeQuartiles(RunState& s) {
  keyboardPoll();
  const int32_t n = roundToInt32(widen(s.valueCount));
  const int32_t q = divInt32(n, 4);
  keyboardPoll();
  if (n == 0) {
    keyboardPoll();
    s.firstQuartile = 0;
    keyboardPoll();
    s.thirdQuartile = 0;
  } else if (n == 1) {
    keyboardPoll();
    s.firstQuartile = valueAt(s, 1);
    keyboardPoll();
    s.thirdQuartile = valueAt(s, 1);
  } else if (n == 2 || n == 3) {
    // With three values the third quartile is the second value.
    keyboardPoll();
    s.firstQuartile = valueAt(s, 1);
    keyboardPoll();
    s.thirdQuartile = valueAt(s, 2);
  } else {
    // The third quartile sits at three times the first one's position,
    // not at the whole part of 3n / 4.
    keyboardPoll();
    s.firstQuartile = meanOfNeighbours(s, q);
    keyboardPoll();
    s.thirdQuartile = meanOfNeighbours(s, mulInt32(3, q));
  }
  printReportLine(s, "Unterer Median:", s.lowerMedian);
  printReportLine(s, "Medianwert:", s.median);
  printReportLine(s, "Oberer Median:", s.upperMedian);
  printReportLine(s, "1. Quartil:", s.firstQuartile);
  printReportLine(s, "3. Quartil:", s.thirdQuartile);
}

}  // namespace korvanex
