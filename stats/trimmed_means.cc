#include "stats/trimmed_means.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <system_error>
#include <thread>
#include <vector>

#include "stats/allocation.h"
#include "stats/fault.h"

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

// --- Level sums -------------------------------------------------------------
//
// The level sum of level k adds values(k + 1 .. n - k) in ascending order,
// rounding to Single after every addition. Adding two Singles in Wide and
// rounding to Single gives exactly the binary32 sum (the 64-bit significand
// is wider than 2 * 24 + 2 bits, so the double rounding cannot differ), and
// a sum that would not fit a Single becomes infinity and stays infinite, so
// an overflow shows as a non-finite sum at the end of its level. The sums
// are therefore formed in binary32, many levels at a time: lane l of a batch
// is level k0 + l and adds values(k0 + 1 + l + j) at step j, so one step
// loads consecutive elements.

// Lane l of group g is level k0 + g * lanes + l. Every lane adds at every
// step; once a lane's level has run out of values, it adds +0, which leaves
// its sum as it is (a level sum starts at +0 and so is never -0). The loads
// of the last steps reach up to lanes * groups values beyond the array,
// which the padded copy of the values holds as zeros.
template <int kLanes>
struct Vectors;
template <>
struct Vectors<4> {
  typedef float Lanes __attribute__((vector_size(16)));
  typedef int32_t Mask __attribute__((vector_size(16)));
};
template <>
struct Vectors<8> {
  typedef float Lanes __attribute__((vector_size(32)));
  typedef int32_t Mask __attribute__((vector_size(32)));
};
template <>
struct Vectors<16> {
  typedef float Lanes __attribute__((vector_size(64)));
  typedef int32_t Mask __attribute__((vector_size(64)));
};

template <int kLanes, int kGroups>
__attribute__((always_inline)) inline void sumLevelBatch(const Single* padded, int n, int k0,
                                                         Single* sums) {
  using Lanes = typename Vectors<kLanes>::Lanes;
  using Mask = typename Vectors<kLanes>::Mask;
  static_assert(sizeof(Lanes) == kLanes * sizeof(float) && sizeof(Mask) == sizeof(Lanes));
  constexpr int kBatch = kLanes * kGroups;
  const int highest = k0 + kBatch - 1;
  const int common = n - 2 * highest;  // additions that every lane makes
  const Single* p = padded + k0 + 1;
  Lanes acc[kGroups] = {};
  for (int j = 0; j < common; ++j) {
    for (int g = 0; g < kGroups; ++g) {
      Lanes x;
      std::memcpy(&x, p + j + g * kLanes, sizeof x);
      acc[g] = x + acc[g];
    }
  }
  // The values left to each lane: level k adds n - 2k of them.
  int32_t counts[kBatch];
  for (int l = 0; l < kBatch; ++l) counts[l] = n - 2 * (k0 + l);
  Mask left[kGroups];
  std::memcpy(left, counts, sizeof left);
  for (int j = common; j < n - 2 * k0; ++j) {
    for (int g = 0; g < kGroups; ++g) {
      Lanes x;
      std::memcpy(&x, p + j + g * kLanes, sizeof x);
      const Mask active = Mask{} + j < left[g];
      Mask bits;
      std::memcpy(&bits, &x, sizeof bits);
      bits &= active;
      std::memcpy(&x, &bits, sizeof x);
      acc[g] = x + acc[g];
    }
  }
  std::memcpy(sums + k0, acc, sizeof acc);
}

// One batch of levels, as wide as the processor's vectors allow: 128, 64 or
// 32 levels. The lanes add exactly as one level at a time would, so every
// width gives the same bits.
using BatchFunction = void (*)(const Single*, int, int, Single*);
#if defined(__x86_64__)
__attribute__((target("avx512f"))) void sumBatch512(const Single* v, int n, int k0, Single* s) {
  sumLevelBatch<16, 8>(v, n, k0, s);
}
__attribute__((target("avx2"))) void sumBatch256(const Single* v, int n, int k0, Single* s) {
  sumLevelBatch<8, 8>(v, n, k0, s);
}
#endif
void sumBatch128(const Single* v, int n, int k0, Single* s) { sumLevelBatch<4, 8>(v, n, k0, s); }

struct BatchWidth {
  BatchFunction sum;
  int levels;
};
int maxLanes_ = 16;
BatchWidth batchWidth() {
#if defined(__x86_64__)
  if (maxLanes_ >= 16 && __builtin_cpu_supports("avx512f")) return {sumBatch512, 128};
  if (maxLanes_ >= 8 && __builtin_cpu_supports("avx2")) return {sumBatch256, 64};
#endif
  return {sumBatch128, 32};
}
constexpr int kWidestBatch = 128;

Single levelSum(const Single* v, int n, int k, int from) {
  Single sum = 0.0f;
  for (int i = from; i <= n - k; ++i) sum = v[i] + sum;
  return sum;
}

// Counts from which other threads share the batches; below it the work is
// too small to pay for starting them.
constexpr int kThreadedCount = 4096;
constexpr unsigned kMaxThreads = 4;

}  // namespace

// The work the threads share: batches of levels, taken in turn.
struct LevelSumWorkers::Job {
  const Single* data;
  int n;
  int batches;
  BatchWidth width;
  Single* sums;
  std::atomic<int> next{0};

  // Sums the next batch not yet taken; false when none was left.
  bool runOne() {
    const int b = next.fetch_add(1);
    if (b >= batches) return false;
    width.sum(data, n, b * width.levels, sums);
    return true;
  }
};

LevelSumWorkers::LevelSumWorkers(Single valueCount) {
  if (!(widen(valueCount) >= widen(static_cast<Single>(kThreadedCount)))) return;
  const unsigned cores = std::min(std::thread::hardware_concurrency(), kMaxThreads);
  const AllocationMayFail fewerThreadsWillDo;
  try {
    threads_.reserve(cores);
    for (unsigned t = 1; t < cores; ++t) {
      threads_.emplace_back([this] {
        for (;;) {
          const int state = state_.load();
          if (state == kIdle) {
            state_.wait(kIdle);
          } else if (state == kStopped) {
            return;
          } else {
            while (job_->runOne()) {
            }
            return;
          }
        }
      });
    }
  } catch (const std::system_error&) {
    // fewer threads; the calling thread does the rest
  } catch (const std::bad_alloc&) {
  }
}

LevelSumWorkers::~LevelSumWorkers() {
  state_.store(kStopped);
  state_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

namespace {

// sums[k] for the levels 0 .. top, shared with the workers. Workers only
// add; the keyboard is polled by the calling thread between its batches.
void computeLevelSums(const Single* v, int n, int top, Single* sums, Poll& poll,
                      LevelSumWorkers& workers) {
  const BatchWidth width = batchWidth();
  // The values with room for the loads beyond their end.
  std::vector<Single> padded(static_cast<size_t>(n) + 1 + kWidestBatch, 0.0f);
  std::copy(v, v + n + 1, padded.begin());
  LevelSumWorkers::Job job{padded.data(), n, (top + 1) / width.levels, width, sums};
  // However the loop below ends (a break from a poll, too), the workers
  // are done with the job before it goes: no batch is left to take.
  struct Done {
    LevelSumWorkers::Job& job;
    LevelSumWorkers& workers;
    ~Done() {
      job.next.store(job.batches);
      workers.finish();
    }
  } done{job, workers};
  workers.share(job);
  while (job.runOne()) poll();
  for (int k = job.batches * width.levels; k <= top; ++k) sums[k] = levelSum(v, n, k, k + 1);
  poll();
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

void limitLevelSumLanes(int maxLanes) { maxLanes_ = maxLanes; }

void LevelSumWorkers::share(Job& job) {
  job_ = &job;
  state_.store(kWorking);
  state_.notify_all();
}

void LevelSumWorkers::finish() {
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

TrimmedMeans trimmedMeans(SingleArray& sorted, Single valueCount, Poll& poll,
                          LevelSumWorkers& workers) {
  TrimmedMeans t;
  poll();
  Single topTrimLevel = storeSingle(widen(divInt32(roundToInt32(widen(valueCount)), 2)));
  poll();
  if (widen(topTrimLevel) * widen(2.0f) == widen(valueCount)) {
    poll();
    topTrimLevel = storeSingle(widen(topTrimLevel) - widen(1.0f));
  }
  poll();
  if (widen(topTrimLevel) < widen(0.0f)) {
    t.min = 0;
    t.max = 0;
  } else {
    const int n = elementCount(valueCount);
    const int top = roundToInt32(widen(topTrimLevel));
    std::vector<Single> sums(static_cast<size_t>(top) + 1);
    computeLevelSums(sorted.data(), n, top, sums.data(), poll, workers);
    // The level mean divides a Single by the whole number n - 2k, in Wide
    // and stored: by the same double-rounding argument the binary32
    // quotient, which cannot overflow since the divisor is at least 1.
    // Comparing two Singles in Wide is comparing them as Singles.
    for (int k = 0; k <= top; ++k) {
      const Single sum = sums[static_cast<size_t>(k)];
      if (!std::isfinite(sum)) failRun(6);
      const Single mean = sum / static_cast<Single>(n - 2 * k);
      // The extremes start as the first level mean, so they always are
      // level means.
      if (k == 0) {
        t.min = mean;
        t.max = mean;
      }
      if (t.min > mean) t.min = mean;
      if (t.max < mean) t.max = mean;
      if (k % kPollEvery == 0) poll();
    }
  }
  poll();
  t.mid = storeSingle((widen(t.min) + widen(t.max)) / widen(2.0f));
  poll();
  // The magnitude of the product: extremes on both sides of 0 still give
  // a geometric value.
  const Wide zero = widen(0.0f);
  Wide product = widen(t.min) * widen(t.max);
  if (product < zero) product = -product;
  if (product == zero) product = zero;
  t.geo = storeSingle(sqrtWide(product));
  return t;
}

}  // namespace korvanex
