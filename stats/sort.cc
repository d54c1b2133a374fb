#include "stats/sort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace korvanex {
namespace {

// Elements handled between two keyboard polls in the fast loops; a few
// thousand cheap steps take microseconds, so a break is seen at once.
constexpr int kPollEvery = 2048;

// The most values an array holds.
constexpr int kMaxCount = SingleArray::kMaxBytes / static_cast<int>(sizeof(Single));

// Fewer values are sorted where they stand: the radix sort's histograms
// would cost more than the sort itself.
constexpr int kRadixFrom = 1536;

// A key that orders as the value does: the sign bit flipped for a positive
// value, every bit for a negative one. -0 and +0 are the keys 0x7FFFFFFF
// and 0x80000000, between the negative values and the positive ones.
uint32_t keyOf(Single x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  return bits ^ (static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31) | 0x80000000u);
}
constexpr uint32_t kNegativeZeroKey = 0x7FFFFFFFu;
constexpr uint32_t kPositiveZeroKey = 0x80000000u;

// The radix sort's digits: bits 0 to 10, 11 to 21 and 22 to 31 of a key.
constexpr int kDigitBits = 11;
constexpr int kPasses = 3;
constexpr uint32_t kDigits = 1u << kDigitBits;
uint32_t digitOf(uint32_t key, int pass) {
  return (key >> (pass * kDigitBits)) & (kDigits - 1);
}
// A place among the values, or a count of them.
using Position = uint16_t;
static_assert(kMaxCount - 1 <= UINT16_MAX);

// The order in which the exchange sort leaves +0 and -0, which compare
// equal but are different Singles. Positive values never move a zero
// relative to the other zeros and non-positive values. While negative
// values remain to be placed, each pass takes the front element of the
// non-positive rest; when that is a zero it goes to the place of the first
// negative value after it, that is behind the zeros standing before that
// negative value. After the last negative value the zeros are placed in the
// order they then stand in. So in the order of the values, a zero joins a
// queue at its end and a negative value turns the queue by one, its front
// to its end; the queue at the end is the order of the zeros. It is a run
// of bits, set for -0, that never grows beyond the count of zeros and
// negative values.
class ZeroOrder {
 public:
  // The order of the zeros among v(0..n - 1); polls once every kPollEvery
  // negative values.
  ZeroOrder(const Single* v, int n, int negativeCount, bool anyZero, Poll& poll) {
    if (!anyZero) {
      for (int seen = 0; seen < negativeCount; seen += kPollEvery) poll();
      return;
    }
    int negativesSeen = 0;
    for (int i = 0; i < n; ++i) {
      const Single x = v[i];
      const bool zero = x == 0.0f;
      const bool negative = x < 0.0f;
      if (negative & (negativesSeen % kPollEvery == 0)) poll();
      negativesSeen += negative;
      // Without a branch: the bit is written at the end in any case, and
      // the end moves on when it joins the queue.
      const bool turn = negative & (front_ < end_);
      put(end_, zero ? std::signbit(x) : at(front_));
      end_ += zero | turn;
      front_ += turn;
    }
  }

  // Writes the zeros, as many as there are, from out on.
  void place(Single* out) const {
    for (int q = front_; q < end_; ++q) *out++ = at(q) ? -0.0f : 0.0f;
  }

 private:
  bool at(int q) const { return (bits_[q / 64] >> (q % 64)) & 1; }
  void put(int q, bool bit) {
    const uint64_t mask = uint64_t{1} << (q % 64);
    bits_[q / 64] = (bits_[q / 64] & ~mask) | (bit ? mask : 0);
  }

  uint64_t bits_[kMaxCount / 64] = {};
  int front_ = 0;
  int end_ = 0;
};

}  // namespace

// Equal non-zero Singles are the same bits, so any sort gives the order of
// the exchange sort except for the zeros: they end up between the negative
// and the positive values, where they are then put in their order. The
// radix sort goes in three passes over the keys, each by the histogram of
// its digit that one look at every value made; a pass whose digit is the
// same in every key would move nothing and is left out. The passes take
// turns between the values array and room. Fewer values, and any count
// without memory for room, are sorted where they stand.
// The keyboard is polled at the start, after the look at the values, every
// kPollEvery negative values, twice for each pass and at the end; short of
// memory, the sort in place is one step instead of the passes.
void sortValues(SingleArray& values, Single valueCount, SingleArray& room, Poll& poll) {
  poll();
  const int n = elementCount(valueCount);
  Single* v = values.data() + 1;
  const bool large = n >= kRadixFrom;
  const bool byRadix = large && room.allocateIfRoom(static_cast<int16_t>(n));
  Position count[kPasses][kDigits];
  int negativeCount = 0;
  int positiveCount = 0;
  auto countSigns = [&](uint32_t key) {
    negativeCount += key < kNegativeZeroKey;
    positiveCount += key > kPositiveZeroKey;
  };
  if (byRadix) {
    std::fill(&count[0][0], &count[0][0] + kPasses * kDigits, Position{0});
    for (int i = 0; i < n; ++i) {
      const uint32_t key = keyOf(v[i]);
      countSigns(key);
      for (int pass = 0; pass < kPasses; ++pass) ++count[pass][digitOf(key, pass)];
    }
  } else {
    for (int i = 0; i < n; ++i) countSigns(keyOf(v[i]));
  }
  poll();
  const ZeroOrder zeros(v, n, negativeCount, negativeCount + positiveCount < n, poll);
  if (byRadix) {
    Single* from = v;
    Single* to = room.data() + 1;
    for (int pass = 0; pass < kPasses; ++pass) {
      Position* start = count[pass];
      if (start[digitOf(keyOf(from[0]), pass)] != n) {
        Position total = 0;
        for (uint32_t d = 0; d < kDigits; ++d) {
          const Position c = start[d];
          start[d] = total;
          total = static_cast<Position>(total + c);
        }
        for (int i = 0; i < n; ++i) {
          const Single x = from[i];
          to[start[digitOf(keyOf(x), pass)]++] = x;
        }
        std::swap(from, to);
      }
      poll();
      poll();
    }
    if (from != v) std::copy(from, from + n, v);
  } else {
    std::sort(v, v + n);
    poll();
    if (!large) {
      for (int step = 1; step < 2 * kPasses; ++step) poll();
    }
  }
  zeros.place(v + negativeCount);
  poll();
}

void sortValues(SingleArray& values, Single valueCount, Poll& poll) {
  SingleArray room;
  sortValues(values, valueCount, room, poll);
}

}  // namespace korvanex
