#include "stats/level_sums.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "stats/allocation.h"
#include "stats/fault.h"
#include "stats/single_array.h"
#include "stats/vector_units.h"


namespace korvanex {
namespace {

// Levels compared between two keyboard polls.
constexpr int kPollEvery = 2048;

// What a batch of levels leaves: the extremes of its level means and their
// levels (the first of equal means), and the lowest of its levels whose sum
// left the Single range, if any.
struct BatchMeans {
  Single min;
  Single max;
  int minLevel;
  int maxLevel;
  int firstOverflow;  // -1 for none
};

// The level mean divides a Single by the whole number n - 2k, in Wide and
// stored: by the same double-rounding argument as the sums below, the
// binary32 quotient, which cannot overflow since the divisor is at least 1.
// Comparing two Singles in Wide is comparing them as Singles. A level sum is
// never -0 and never NaN, so equal means are the same Single and the
// extremes do not depend on the order in which the levels are compared.
// sums[l] is the sum of level k0 + l; the levels from..to - 1 count.
BatchMeans meansOf(const Single* sums, int n, int k0, int from, int to) {
  BatchMeans m{std::numeric_limits<Single>::infinity(),
               -std::numeric_limits<Single>::infinity(), from, from, -1};
  for (int k = from; k < to; ++k) {
    const Single sum = sums[k - k0];
    if (!std::isfinite(sum)) {
      if (m.firstOverflow < 0) m.firstOverflow = k;
      continue;
    }
    const Single mean = sum / static_cast<Single>(n - 2 * k);
    if (m.min > mean) {
      m.min = mean;
      m.minLevel = k;
    }
    if (m.max < mean) {
      m.max = mean;
      m.maxLevel = k;
    }
  }
  return m;
}

// The level sum of level k adds values(k + 1 .. n - k) in ascending order,
// rounding to Single after every addition. Adding two Singles in Wide and
// rounding to Single gives exactly the binary32 sum (the 64-bit significand
// is wider than 2 * 24 + 2 bits, so the double rounding cannot differ), and
// a sum that would not fit a Single becomes infinity and stays infinite, so
// an overflow shows as a non-finite sum at the end of its level. The sums
// are therefore formed in binary32, many levels at a time.
//
// A batch is kGroups groups of kLanes levels: lane l of group g is level
// k = k0 + g * kLanes + l, and at its step j it adds values(k + 1 + j). So
// group g at step j adds the kLanes consecutive values from
// k0 + 1 + g * kLanes + j on, which are those that group 0 adds at step
// j + g * kLanes: each such vector is loaded once, at position
// m = j + g * kLanes, and added to every group that needs it there. Every
// lane still adds its own values one after another in ascending order.
//
// In the middle positions every lane of every group takes the vector. At
// the edges, before the last group's first value and once the last group's
// shortest level has run out, the groups join and leave one after another,
// in stretches of kLanes positions: a group takes the vector with every
// lane, or not at all, or (the one or two running out) with the lanes that
// have a value there, the others adding +0, which leaves a sum as it is: a
// level sum starts at +0 and so is never -0. The loads of the last
// positions reach up to kLanes - 1 values beyond the array, which
// SingleArray keeps as room.
//
// The odd groups of the 8- and 16-lane batches add by a fused multiply-add,
// fma(x, 1, sum), which runs on the multiply-add units while the additions
// of the even groups run on the adders. It is the binary32 sum x + sum in
// every case: the product x * 1 is x exactly, and the fma rounds x + sum
// once, as the addition does. An exact zero takes the addition's sign (+0
// unless both are -0), a sum beyond the range becomes the same infinity,
// and an infinite sum stays as it is. No NaN occurs: the values are finite,
// so an infinite sum keeps its sign. FastVersusReferenceTest compares every
// width with the level loop.
template <int kLanes>
struct Vectors;
template <>
struct Vectors<4> {
  typedef float Lanes __attribute__((vector_size(16)));
  typedef uint32_t Mask __attribute__((vector_size(16)));
};
template <>
struct Vectors<8> {
  typedef float Lanes __attribute__((vector_size(32)));
  typedef uint32_t Mask __attribute__((vector_size(32)));
};
template <>
struct Vectors<16> {
  typedef float Lanes __attribute__((vector_size(64)));
  typedef uint32_t Mask __attribute__((vector_size(64)));
};
static_assert(SingleArray::kRoom >= 16 - 1, "room for the widest load beyond the last value");

// sum = fma(x, 1, sum), written as the instruction: as a multiply-add by 1
// the compiler would make it the addition it equals. In functions of their
// own, as only functions built for these vector units may hold the
// instruction (the batches are templates for every width); the copy in a
// local variable keeps the sums of the inlined batch in registers.
#if defined(__x86_64__)
__attribute__((target("avx512f"))) inline void addFused(Vectors<16>::Lanes& sum,
                                                        const Vectors<16>::Lanes& x) {
  const Vectors<16>::Lanes one = Vectors<16>::Lanes{} + 1.0f;
  Vectors<16>::Lanes s = sum;
  asm("vfmadd231ps %1, %2, %0" : "+v"(s) : "v"(x), "v"(one));
  sum = s;
}
__attribute__((target("avx2,fma"))) inline void addFused(Vectors<8>::Lanes& sum,
                                                         const Vectors<8>::Lanes& x) {
  const Vectors<8>::Lanes one = Vectors<8>::Lanes{} + 1.0f;
  Vectors<8>::Lanes s = sum;
  asm("vfmadd231ps %1, %2, %0" : "+v"(s) : "v"(x), "v"(one));
  sum = s;
}
#endif

template <int kLanes, int kGroups, bool kFused>
struct Batch {
  using Lanes = typename Vectors<kLanes>::Lanes;
  using Mask = typename Vectors<kLanes>::Mask;
  static_assert(sizeof(Lanes) == kLanes * sizeof(float) && sizeof(Mask) == sizeof(Lanes));
  static constexpr int kLevels = kLanes * kGroups;

  // Adds x to the sums of group g, by fma(x, 1, sum) in the odd groups of a
  // fused batch.
  template <int g>
  __attribute__((always_inline)) static void addTo(Lanes& sum, const Lanes& x) {
#if defined(__x86_64__)
    if constexpr (kFused && g % 2 == 1) {
      addFused(sum, x);
      return;
    }
#endif
    sum = x + sum;
  }

  // One position m: the groups below kFull add the values at p + m with
  // every lane, those from kFull to below kPartial where a lane has a value
  // at its step m - g * kLanes (an unsigned step below its count; +0
  // elsewhere), and the others, which have no value there, nothing.
  template <int kFull, int kPartial, size_t... g>
  __attribute__((always_inline)) static void add(Lanes* acc, const Single* p, const Mask* counts,
                                                 int m, std::index_sequence<g...>) {
    Lanes x;
    std::memcpy(&x, p + m, sizeof x);
    (
        [&] {
          constexpr int kGroup = static_cast<int>(g);
          if constexpr (kGroup < kFull) {
            addTo<kGroup>(acc[g], x);
          } else if constexpr (kGroup < kPartial) {
            const Mask step = Mask{} + static_cast<uint32_t>(m - kGroup * kLanes);
            addTo<kGroup>(acc[g], step < counts[g] ? x : Lanes{});
          }
        }(),
        ...);
  }

  // The positions from .. to - 1 of one stretch in which the same groups
  // add with every lane and the same with some.
  template <int kFull, int kPartial>
  __attribute__((always_inline)) static void stretch(Lanes* acc, const Single* p,
                                                     const Mask* counts, int from, int to) {
    for (int m = from; m < to; ++m) {
      add<kFull, kPartial>(acc, p, counts, m, std::make_index_sequence<kGroups>{});
    }
  }

  // Before the last group's first value: in the stretch s of kLanes
  // positions, the groups 0 .. s have a value at every lane and the others
  // none yet.
  template <size_t... s>
  __attribute__((always_inline)) static void rising(Lanes* acc, const Single* p,
                                                    const Mask* counts,
                                                    std::index_sequence<s...>) {
    (stretch<static_cast<int>(s) + 1, static_cast<int>(s) + 1>(
         acc, p, counts, static_cast<int>(s) * kLanes, (static_cast<int>(s) + 1) * kLanes),
     ...);
  }
  // After the shortest level of the last group: group g has a value at
  // every lane up to allTo + (kGroups - 1 - g) * kLanes, then at fewer lanes
  // for 2 * kLanes - 2 positions. In the stretch t of kLanes positions from
  // allTo on, the groups below kGroups - 1 - t are whole, the next two run
  // out, and those above have run out.
  template <size_t... t>
  __attribute__((always_inline)) static void falling(Lanes* acc, const Single* p,
                                                     const Mask* counts, int allTo, int end,
                                                     std::index_sequence<t...>) {
    (stretch<std::max(kGroups - 1 - static_cast<int>(t), 0),
             std::min(kGroups + 1 - static_cast<int>(t), kGroups)>(
         acc, p, counts, allTo + static_cast<int>(t) * kLanes,
         std::min(allTo + (static_cast<int>(t) + 1) * kLanes, end)),
     ...);
  }

  // The level means of k0 .. k0 + kLevels - 1 (the highest at most the top
  // level of n values), those from storeFrom on.
  __attribute__((always_inline)) static void means(const Single* v, int n, int k0, int storeFrom,
                                                   BatchMeans* out) {
    const Single* p = v + k0 + 1;
    // The values each lane adds: level k adds n - 2k of them.
    Mask counts[kGroups];
    uint32_t perLane[kLevels];
    for (int l = 0; l < kLevels; ++l) perLane[l] = static_cast<uint32_t>(n - 2 * (k0 + l));
    std::memcpy(counts, perLane, sizeof counts);
    // From the last group's first value to the end of its shortest level,
    // every lane has a value at every position; the longest level ends
    // (kGroups + 1) * kLanes - 2 positions after that.
    const int allFrom = (kGroups - 1) * kLanes;
    const int allTo = allFrom + n - 2 * (k0 + kLevels - 1);
    const int end = n - 2 * k0;
    Lanes acc[kGroups] = {};
    rising(acc, p, counts, std::make_index_sequence<kGroups - 1>{});
    stretch<kGroups, kGroups>(acc, p, counts, allFrom, allTo);
    falling(acc, p, counts, allTo, end, std::make_index_sequence<kGroups + 1>{});
    Single sums[kLevels];
    std::memcpy(sums, acc, sizeof sums);
    *out = meansOf(sums, n, k0, storeFrom, k0 + kLevels);
  }
};

// One batch of levels, as wide as the processor's vectors allow: 384, 112 or
// 32 levels. A multiply-add takes about twice as long as an addition, so the
// adders and the multiply-add units are both kept busy only by more sums at
// once than either kind of unit could serve alone: 24 groups of 16 lanes,
// and 14 of 8, all that the 16 vector registers leave beside the values and
// the 1. The lanes add exactly as one level at a time would, so every width
// gives the same bits. Flattened, so that the fused adds are inlined where
// the vector units may be used.
using BatchFunction = void (*)(const Single*, int, int, int, BatchMeans*);
#if defined(__x86_64__)
using Batch512 = Batch<16, 24, true>;
using Batch256 = Batch<8, 14, true>;
__attribute__((target("avx512f"), flatten)) void meansOf512(const Single* v, int n, int k0,
                                                            int from, BatchMeans* out) {
  Batch512::means(v, n, k0, from, out);
}
__attribute__((target("avx2,fma"), flatten)) void meansOf256(const Single* v, int n, int k0,
                                                             int from, BatchMeans* out) {
  Batch256::means(v, n, k0, from, out);
}
#endif
using Batch128 = Batch<4, 8, false>;
void meansOf128(const Single* v, int n, int k0, int from, BatchMeans* out) {
  Batch128::means(v, n, k0, from, out);
}

struct BatchWidth {
  BatchFunction means;
  int levels;
};
constexpr BatchWidth kNarrowest{meansOf128, Batch128::kLevels};
// Enough batches of the narrowest width for the most levels an array holds.
constexpr int kMaxBatches = SingleArray::kMaxBytes / 4 / 2 / kNarrowest.levels;

bool hasVectors(int lanes) {
  if (lanes == 16) return hasAvx512f();
  if (lanes == 8) return hasAvx2() && hasFma();
  return lanes == 4;
}

// The widest batch the processor has, up to maxLanes lanes, that the levels
// fill at least once; a narrower one where they do not.
BatchWidth batchWidth(int maxLanes, int levels) {
#if defined(__x86_64__)
  const BatchWidth widths[] = {{meansOf512, Batch512::kLevels}, {meansOf256, Batch256::kLevels}};
  const int lanes[] = {16, 8};
  for (size_t w = 0; w < 2; ++w) {
    if (maxLanes >= lanes[w] && levels >= widths[w].levels && hasVectors(lanes[w])) {
      return widths[w];
    }
  }
#else
  (void)maxLanes;
  (void)levels;
  (void)hasVectors;
#endif
  return kNarrowest;
}

// Counts from which other threads share the batches; below it the work is
// too small to pay for starting them (three threads take about as long to
// start and stop as the level sums of 4,096 values take on one).
constexpr int kThreadedCount = 8192;
constexpr unsigned kMaxThreads = 4;

// The polls of the levels from..to - 1 as they are compared: one for every
// level that is a multiple of kPollEvery.
void pollLevels(int from, int to, Poll& poll) {
  for (int k = (from + kPollEvery - 1) / kPollEvery * kPollEvery; k < to; k += kPollEvery) poll();
}

// Takes the extremes of one batch into those so far, or ends the run with
// error 6 at its first level beyond the range.
void takeMeans(const BatchMeans& b, int from, int to, bool first, LevelMeans* m, Poll& poll) {
  pollLevels(from, b.firstOverflow >= 0 ? b.firstOverflow : to, poll);
  if (b.firstOverflow >= 0) failRun(6);
  if (first || m->min > b.min) {
    m->min = b.min;
    m->minLevel = b.minLevel;
  }
  if (first || m->max < b.max) {
    m->max = b.max;
    m->maxLevel = b.maxLevel;
  }
}

}  // namespace

// The work the threads share: batches of levels, taken in turn. The levels
// beyond the last whole batch are one more batch, ending at the top level,
// that counts only the levels the whole batches have left.
struct LevelSumWorkers::Job {
  const Single* data;
  int n;
  int top;
  BatchWidth width;
  int batches;
  std::atomic<int> next{0};
  BatchMeans results[kMaxBatches];

  // The means of the next batch not yet taken; false when none was left.
  bool runOne() {
    const int b = next.fetch_add(1);
    if (b >= batches) return false;
    const int from = b * width.levels;
    width.means(data, n, std::min(from, top + 1 - width.levels), from, &results[b]);
    return true;
  }
};

LevelSumWorkers::LevelSumWorkers(Single valueCount, unsigned processors, int maxLanes)
    : maxLanes_(maxLanes) {
  if (!(widen(valueCount) >= widen(static_cast<Single>(kThreadedCount)))) return;
  const unsigned threads = std::min(processors, kMaxThreads);
  const AllocationMayFail fewerThreadsWillDo;
  try {
    threads_.reserve(threads);
    for (unsigned t = 1; t < threads; ++t) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // fewer threads; the calling thread does the rest
  } catch (const std::bad_alloc&) {
  }
}

// A thread waits for a job, joins it while it is open and takes its batches
// until none is left, says it is done and waits for the next job or the
// end. It stays until the workers go: the process can end without waiting
// for its threads to end.
void LevelSumWorkers::work() {
  int seen = 0;
  for (;;) {
    const int job = jobs_.load();
    if (job == kStopped) return;
    if (job == seen) {
      jobs_.wait(seen);
      continue;
    }
    seen = job;
    joined_.fetch_add(1);
    if (open_.load()) {
      while (job_->runOne()) {
      }
    }
    left_.fetch_add(1);
    left_.notify_one();
  }
}

LevelSumWorkers::~LevelSumWorkers() {
  jobs_.store(kStopped);
  jobs_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void LevelSumWorkers::share(Job& job) {
  if (threads_.empty()) return;
  job_ = &job;
  open_.store(true);
  jobs_.fetch_add(1);
  jobs_.notify_all();
}

// A thread that joins after the job was closed does not touch it; one that
// joined before is waited for.
void LevelSumWorkers::finish() {
  if (threads_.empty()) return;
  open_.store(false);
  for (int left = left_.load(); left != joined_.load(); left = left_.load()) left_.wait(left);
}

LevelMeans levelMeans(const Single* v, int n, int top, Poll& poll, LevelSumWorkers& workers) {
  LevelMeans m;
  const BatchWidth width = batchWidth(workers.maxLanes(), top + 1);
  if (top + 1 < width.levels) {
    // Too few levels for a batch: one level at a time.
    Single sums[kNarrowest.levels];
    for (int k = 0; k <= top; ++k) {
      Single sum = 0.0f;
      for (int i = k + 1; i <= n - k; ++i) sum = v[i] + sum;
      sums[k] = sum;
    }
    poll();
    for (int k = 0; k <= top; ++k) {
      takeMeans(meansOf(sums, n, 0, k, k + 1), k, k + 1, k == 0, &m, poll);
    }
    return m;
  }
  LevelSumWorkers::Job job;
  job.data = v;
  job.n = n;
  job.top = top;
  job.width = width;
  job.batches = (top + width.levels) / width.levels;
  {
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
  }
  poll();
  for (int b = 0; b < job.batches; ++b) {
    const int from = b * width.levels;
    takeMeans(job.results[b], from, std::min(from + width.levels, top + 1), b == 0, &m, poll);
  }
  return m;
}

}  // namespace korvanex
