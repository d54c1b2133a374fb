#include "stats/level_sums.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "stats/allocation.h"
#include "stats/single_array.h"

// The processor's vector units as the C library found them when it started
// the program: no feature test of our own.
#if defined(__x86_64__) && defined(__GLIBC__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define KORVANEX_FEATURES_FROM_LIBC 1
#else
#define KORVANEX_FEATURES_FROM_LIBC 0
#endif

namespace korvanex {
namespace {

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
// In the middle positions every lane of every group takes the vector; at
// the edges (before the last group's first value, and once the last group's
// shortest level has run out) a lane that has no value at m adds +0
// instead, which leaves its sum as it is: a level sum starts at +0 and so
// is never -0. The loads of the edges reach up to kLanes - 1 values beyond
// the array, which SingleArray keeps as room.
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

template <int kLanes, int kGroups>
struct Batch {
  using Lanes = typename Vectors<kLanes>::Lanes;
  using Mask = typename Vectors<kLanes>::Mask;
  static_assert(sizeof(Lanes) == kLanes * sizeof(float) && sizeof(Mask) == sizeof(Lanes));
  static constexpr int kLevels = kLanes * kGroups;

  // Every group adds the values at p, at its own step m - g * kLanes.
  template <size_t... g>
  __attribute__((always_inline)) static void addToAll(Lanes* acc, const Single* p,
                                                      std::index_sequence<g...>) {
    Lanes x;
    std::memcpy(&x, p, sizeof x);
    ((acc[g] = x + acc[g]), ...);
  }
  // Every lane adds its value at p + m where it has one at its step
  // m - g * kLanes (an unsigned step below its count), +0 elsewhere.
  template <size_t... g>
  __attribute__((always_inline)) static void addWhereDue(Lanes* acc, const Single* p,
                                                         const Mask* counts, int m,
                                                         std::index_sequence<g...>) {
    Mask bits;
    std::memcpy(&bits, p + m, sizeof bits);
    (
        [&] {
          const Mask step = Mask{} + static_cast<uint32_t>(m - static_cast<int>(g) * kLanes);
          const Mask due = bits & static_cast<Mask>(step < counts[g]);
          Lanes y;
          std::memcpy(&y, &due, sizeof y);
          acc[g] = y + acc[g];
        }(),
        ...);
  }

  // The sums of the levels k0 .. k0 + kLevels - 1 (the highest at most the
  // top level of n values) into sums, those from storeFrom on.
  __attribute__((always_inline)) static void sum(const Single* v, int n, int k0, int storeFrom,
                                                 Single* sums) {
    using Groups = std::make_index_sequence<kGroups>;
    const Single* p = v + k0 + 1;
    // The values each lane adds: level k adds n - 2k of them.
    Mask counts[kGroups];
    uint32_t perLane[kLevels];
    for (int l = 0; l < kLevels; ++l) perLane[l] = static_cast<uint32_t>(n - 2 * (k0 + l));
    std::memcpy(counts, perLane, sizeof counts);
    // From the last group's first value to the end of its shortest level,
    // every lane has a value at every position.
    const int allFrom = (kGroups - 1) * kLanes;
    const int allTo = allFrom + n - 2 * (k0 + kLevels - 1);
    const int end = n - 2 * k0;  // the end of the longest level
    Lanes acc[kGroups] = {};
    for (int m = 0; m < allFrom; ++m) addWhereDue(acc, p, counts, m, Groups{});
    for (int m = allFrom; m < allTo; ++m) addToAll(acc, p + m, Groups{});
    for (int m = allTo; m < end; ++m) addWhereDue(acc, p, counts, m, Groups{});
    Single out[kLevels];
    std::memcpy(out, acc, sizeof out);
    std::copy(out + (storeFrom - k0), out + kLevels, sums + storeFrom);
  }
};

// One batch of levels, as wide as the processor's vectors allow: 256, 64 or
// 32 levels, in as many accumulators as there are vector registers. The
// lanes add exactly as one level at a time would, so every width gives the
// same bits.
using BatchFunction = void (*)(const Single*, int, int, int, Single*);
#if defined(__x86_64__)
__attribute__((target("avx512f"))) void sumBatch512(const Single* v, int n, int k0, int from,
                                                    Single* s) {
  Batch<16, 16>::sum(v, n, k0, from, s);
}
__attribute__((target("avx2"))) void sumBatch256(const Single* v, int n, int k0, int from,
                                                 Single* s) {
  Batch<8, 8>::sum(v, n, k0, from, s);
}
#endif
void sumBatch128(const Single* v, int n, int k0, int from, Single* s) {
  Batch<4, 8>::sum(v, n, k0, from, s);
}

struct BatchWidth {
  BatchFunction sum;
  int levels;
};
constexpr BatchWidth kNarrowest{sumBatch128, Batch<4, 8>::kLevels};

bool hasVectors(int lanes) {
#if KORVANEX_FEATURES_FROM_LIBC
  if (lanes == 16) return CPU_FEATURE_ACTIVE(AVX512F);
  if (lanes == 8) return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__)
  if (lanes == 16) return __builtin_cpu_supports("avx512f");
  if (lanes == 8) return __builtin_cpu_supports("avx2");
#endif
  return lanes == 4;
}

// The widest batch the processor has, up to maxLanes lanes, that the levels
// fill at least once; a narrower one where they do not.
BatchWidth batchWidth(int maxLanes, int levels) {
#if defined(__x86_64__)
  const BatchWidth widths[] = {{sumBatch512, Batch<16, 16>::kLevels},
                               {sumBatch256, Batch<8, 8>::kLevels}};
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

Single levelSum(const Single* v, int n, int k) {
  Single sum = 0.0f;
  for (int i = k + 1; i <= n - k; ++i) sum = v[i] + sum;
  return sum;
}

// Counts from which other threads share the batches; below it the work is
// too small to pay for starting them.
constexpr int kThreadedCount = 4096;
constexpr unsigned kMaxThreads = 4;

}  // namespace

// The work the threads share: batches of levels, taken in turn. The levels
// beyond the last whole batch are one more batch, ending at the top level,
// that stores only the levels the whole batches have left.
struct LevelSumWorkers::Job {
  const Single* data;
  int n;
  int top;
  BatchWidth width;
  int batches;
  Single* sums;
  std::atomic<int> next{0};

  // Sums the next batch not yet taken; false when none was left.
  bool runOne() {
    const int b = next.fetch_add(1);
    if (b >= batches) return false;
    const int from = b * width.levels;
    width.sum(data, n, std::min(from, top + 1 - width.levels), from, sums);
    return true;
  }
};

LevelSumWorkers::LevelSumWorkers(Single valueCount, int maxLanes) : maxLanes_(maxLanes) {
  if (!(widen(valueCount) >= widen(static_cast<Single>(kThreadedCount)))) return;
  const unsigned cores = std::min(std::thread::hardware_concurrency(), kMaxThreads);
  const AllocationMayFail fewerThreadsWillDo;
  try {
    threads_.reserve(cores);
    for (unsigned t = 1; t < cores; ++t) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // fewer threads; the calling thread does the rest
  } catch (const std::bad_alloc&) {
  }
}

// A thread waits for a job, takes its batches until none is left, says it
// is done and waits for the next job or the end. It stays until the
// workers go: the process can end without waiting for its threads to end.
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
    while (job_->runOne()) {
    }
    if (busy_.fetch_sub(1) == 1) busy_.notify_one();
  }
}

LevelSumWorkers::~LevelSumWorkers() {
  jobs_.store(kStopped);
  jobs_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void computeLevelSums(const Single* v, int n, int top, Single* sums, Poll& poll,
                      LevelSumWorkers& workers) {
  const BatchWidth width = batchWidth(workers.maxLanes(), top + 1);
  if (top + 1 < width.levels) {
    for (int k = 0; k <= top; ++k) sums[k] = levelSum(v, n, k);
    poll();
    return;
  }
  LevelSumWorkers::Job job{v, n, top, width, (top + width.levels) / width.levels, sums};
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
  poll();
}

void LevelSumWorkers::share(Job& job) {
  if (threads_.empty()) return;
  job_ = &job;
  busy_.store(static_cast<int>(threads_.size()));
  jobs_.store(jobs_.load() + 1);
  jobs_.notify_all();
}

void LevelSumWorkers::finish() {
  if (threads_.empty()) return;
  for (int busy = busy_.load(); busy != 0; busy = busy_.load()) busy_.wait(busy);
}

}  // namespace korvanex
