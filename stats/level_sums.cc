#include "stats/level_sums.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "stats/allocation.h"

namespace korvanex {
namespace {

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
BatchWidth batchWidth(int maxLanes) {
#if defined(__x86_64__)
  if (maxLanes >= 16 && __builtin_cpu_supports("avx512f")) return {sumBatch512, 128};
  if (maxLanes >= 8 && __builtin_cpu_supports("avx2")) return {sumBatch256, 64};
#else
  (void)maxLanes;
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

LevelSumWorkers::LevelSumWorkers(Single valueCount, int maxLanes) : maxLanes_(maxLanes) {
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

void computeLevelSums(const Single* v, int n, int top, Single* sums, Poll& poll,
                      LevelSumWorkers& workers) {
  const BatchWidth width = batchWidth(workers.maxLanes());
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

void LevelSumWorkers::share(Job& job) {
  job_ = &job;
  state_.store(kWorking);
  state_.notify_all();
}

void LevelSumWorkers::finish() {
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

}  // namespace korvanex
