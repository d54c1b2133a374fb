#include "stats/medians.h"


namespace korvanex {
namespace {

// v(position): the position comes from the 32-bit index arithmetic and is
// narrowed to 16 bits before the checked access.
Single valueAt(const SingleArray& v, int32_t position) {
  return v.at(widen(static_cast<int32_t>(narrowToInt16(position))));
}

// (v(a) + v(a + 1)) / 2, summed and halved in Wide, stored once.
Single meanOfNeighbours(const SingleArray& v, int32_t a) {
  const Wide low = widen(valueAt(v, a));
  const Wide high = widen(valueAt(v, addOneInt32(a)));
  return storeSingle((low + high) / widen(2.0f));
}

}  // namespace

Medians medians(const SingleArray& sorted, Single valueCount, Poll& poll) {
  Medians m;
  poll();
  const int32_t n = roundToInt32(widen(valueCount));
  const int32_t h = divInt32(n, 2);
  poll();
  if (n == 0) {
    poll();
    m.median = 0;
    poll();
    m.lower = 0;
    poll();
    m.upper = 0;
  } else if (modInt32(n, 2) == 0) {
    poll();
    m.median = meanOfNeighbours(sorted, h);
    poll();
    m.lower = valueAt(sorted, h);
    poll();
    m.upper = valueAt(sorted, addOneInt32(h));
  } else {
    poll();
    m.median = valueAt(sorted, addOneInt32(h));
    poll();
    m.lower = m.median;
    poll();
    m.upper = m.median;
  }
  return m;
}

Quartiles quartiles(const SingleArray& sorted, Single valueCount, Poll& poll) {
  Quartiles q;
  poll();
  const int32_t n = roundToInt32(widen(valueCount));
  const int32_t quarter = divInt32(n, 4);
  poll();
  if (n == 0) {
    poll();
    q.first = 0;
    poll();
    q.third = 0;
  } else if (n == 1) {
    poll();
    q.first = valueAt(sorted, 1);
    poll();
    q.third = valueAt(sorted, 1);
  } else if (n == 2 || n == 3) {
    // With three values the third quartile is the second value.
    poll();
    q.first = valueAt(sorted, 1);
    poll();
    q.third = valueAt(sorted, 2);
  } else {
    // The third quartile sits at three times the first one's position,
    // not at the whole part of 3n / 4.
    poll();
    q.first = meanOfNeighbours(sorted, quarter);
    poll();
    q.third = meanOfNeighbours(sorted, mulInt32(3, quarter));
  }
  return q;
}

}  // namespace korvanex
