#include "stats/sort.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <new>
#include <vector>

#include "stats/allocation.h"

namespace korvanex {
namespace {

// Elements handled between two keyboard polls in the fast loops; a few
// thousand cheap steps take microseconds, so a break is seen at once.
constexpr int kPollEvery = 2048;

// Sorts non-zero Singles ascending by their bits: a radix sort in three
// passes of 11 bits over keys that order as the values do (the sign bit
// flipped for positive values, every bit for negative ones). Equal non-zero
// Singles are the same bits, so this is the one ascending order. Without
// room for the second buffer the values are sorted in place instead.
void sortPolled(std::vector<Single>& x, Poll& poll) {
  const size_t n = x.size();
  std::vector<uint32_t> keys, other;
  try {
    const AllocationMayFail smallerWayExists;
    keys.resize(n);
    other.resize(n);
  } catch (const std::bad_alloc&) {
    std::vector<uint32_t>().swap(keys);
    std::sort(x.begin(), x.end());
    poll();
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint32_t bits = std::bit_cast<uint32_t>(x[i]);
    keys[i] = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
  }
  constexpr int kDigitBits = 11;
  constexpr uint32_t kDigits = 1u << kDigitBits;
  for (int shift = 0; shift < 32; shift += kDigitBits) {
    size_t start[kDigits] = {};
    for (uint32_t k : keys) ++start[(k >> shift) & (kDigits - 1)];
    size_t total = 0;
    for (size_t& s : start) {
      const size_t count = s;
      s = total;
      total += count;
    }
    for (uint32_t k : keys) other[start[(k >> shift) & (kDigits - 1)]++] = k;
    keys.swap(other);
    poll();
  }
  for (size_t i = 0; i < n; ++i) {
    const uint32_t k = keys[i];
    x[i] = std::bit_cast<Single>(k & 0x80000000u ? k & 0x7FFFFFFFu : ~k);
  }
}

// The order in which the exchange sort leaves +0 and -0, which compare
// equal but are different Singles. Positive values never move a zero
// relative to the other zeros and non-positive values. While negative values
// remain to be placed, each pass takes the front element of the non-positive
// rest; when that is a zero it goes to the place of the first negative value
// after it, that is behind the zeros standing before that negative value.
// After the last negative value the zeros are placed in the order they then
// stand in. So the zeros before the next negative value form a queue that
// turns by one in every pass that starts on a zero.
std::vector<Single> zerosInExchangeOrder(const Single* v, int n, int negativeCount, Poll& poll) {
  std::vector<Single> order;
  std::deque<Single> front;  // zeros standing before the next negative value
  int i = 1;
  auto takeZeroRun = [&] {
    for (; i <= n && !(v[i] < 0.0f); ++i) {
      if (v[i] == 0.0f) front.push_back(v[i]);
    }
  };
  takeZeroRun();
  for (int pass = 0; pass < negativeCount; ++pass) {
    if (!front.empty()) {
      front.push_back(front.front());
      front.pop_front();
    }
    ++i;  // the negative value that now stands at the front
    takeZeroRun();
    if (pass % kPollEvery == 0) poll();
  }
  order.assign(front.begin(), front.end());
  return order;
}

}  // namespace

void sortValues(SingleArray& values, Single valueCount, Poll& poll) {
  poll();
  const int n = elementCount(valueCount);
  Single* v = values.data();
  // Equal non-zero Singles are the same bits, so any sort gives the order
  // of the exchange sort except for the zeros, which are placed apart.
  int negativeCount = 0;
  int positiveCount = 0;
  for (int i = 1; i <= n; ++i) {
    negativeCount += v[i] < 0.0f;
    positiveCount += v[i] > 0.0f;
  }
  std::vector<Single> negatives;
  std::vector<Single> positives;
  bool copied = true;
  try {
    const AllocationMayFail sortInPlaceWillDo;
    negatives.reserve(static_cast<size_t>(negativeCount));
    positives.reserve(static_cast<size_t>(positiveCount));
  } catch (const std::bad_alloc&) {
    copied = false;
  }
  if (copied) {
    for (int i = 1; i <= n; ++i) {
      if (v[i] < 0.0f) negatives.push_back(v[i]);
      if (v[i] > 0.0f) positives.push_back(v[i]);
    }
  }
  poll();
  const std::vector<Single> zeros = zerosInExchangeOrder(v, n, negativeCount, poll);
  Single* out = v + 1;
  if (copied) {
    sortPolled(negatives, poll);
    sortPolled(positives, poll);
    out = std::copy(negatives.begin(), negatives.end(), out);
    out = std::copy(zeros.begin(), zeros.end(), out);
    std::copy(positives.begin(), positives.end(), out);
  } else {
    // Short of memory: the values sorted where they stand, the zeros then
    // put in their order.
    std::sort(v + 1, v + n + 1);
    poll();
    std::copy(zeros.begin(), zeros.end(), v + 1 + negativeCount);
  }
  poll();
}

}  // namespace korvanex
