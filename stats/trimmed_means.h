// Sorting and the family of trimmed means: the mean of the values left
// when the k smallest and k largest are dropped, for every level k.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "stats/numeric.h"
#include "stats/poll.h"
#include "stats/single_array.h"

namespace korvanex {

// values(1..valueCount) ascending, in place; +0 and -0 stand in the order
// the exchange sort leaves them.
void sortValues(SingleArray& values, Single valueCount, Poll& poll);

struct TrimmedMeans {
  Single min = 0;  // the smallest level mean
  Single max = 0;  // the largest level mean
  Single mid = 0;  // (min + max) / 2
  Single geo = 0;  // the square root of the magnitude of min * max
};
// Threads that share the level sums of one run. Started as soon as the
// number of values is known, so that by the time the values are sorted
// they are waiting for work; only from a few thousand values on, where
// they pay, and fewer (or none) where no thread can be had.
class LevelSumWorkers {
 public:
  explicit LevelSumWorkers(Single valueCount);
  ~LevelSumWorkers();  // stops the threads that are still waiting
  LevelSumWorkers(const LevelSumWorkers&) = delete;
  LevelSumWorkers& operator=(const LevelSumWorkers&) = delete;

  struct Job;
  // Hands the job to every thread; finish waits until they are done.
  void share(Job& job);
  void finish();

 private:
  static constexpr int kIdle = 0;
  static constexpr int kWorking = 1;
  static constexpr int kStopped = 2;
  std::atomic<int> state_{kIdle};
  Job* job_ = nullptr;
  std::vector<std::thread> threads_;
};

// The level means of sorted(1..valueCount), levels 0 up to the highest
// that leaves a value, the level sums shared with the workers; a level sum
// beyond the Single range: error 6.
//   1, 2, 3, 4 -> 2.5, 2.5, 2.5, 2.5   1, 2, 10 -> 2, 4.333333, 3.166667, 2.94392
TrimmedMeans trimmedMeans(SingleArray& sorted, Single valueCount, Poll& poll,
                          LevelSumWorkers& workers);
// The level sums add 4, 8 or 16 levels in one vector, the widest the
// processor has; this caps the width (for the tests, which prove that every
// width gives the same bits).
void limitLevelSumLanes(int maxLanes);

}  // namespace korvanex
