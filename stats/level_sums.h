// The level sums of the trimmed means: for every level k the sum of the
// sorted values k + 1 .. n - k, many levels at once in vector lanes and
// shared with worker threads.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "stats/numeric.h"
#include "stats/poll.h"

namespace korvanex {

// Threads that share the level sums of one run. Started as soon as the
// number of values is known, so that by the time the values are sorted
// they are waiting for work; only from a few thousand values on, where
// they pay, and fewer (or none) where no thread can be had.
class LevelSumWorkers {
 public:
  // The level sums add 4, 8 or 16 levels in one vector, the widest the
  // processor has; maxLanes caps the width (for the tests, which prove that
  // every width gives the same bits).
  explicit LevelSumWorkers(Single valueCount, int maxLanes = 16);
  ~LevelSumWorkers();  // stops the threads
  LevelSumWorkers(const LevelSumWorkers&) = delete;
  LevelSumWorkers& operator=(const LevelSumWorkers&) = delete;

  struct Job;
  // Hands the job to every thread; finish waits until they are done with
  // it. The threads then wait for the next job.
  void share(Job& job);
  void finish();
  int maxLanes() const { return maxLanes_; }

 private:
  void work();

  static constexpr int kStopped = -1;
  std::atomic<int> jobs_{0};  // jobs shared so far, or kStopped
  std::atomic<int> busy_{0};  // threads not yet done with the current job
  Job* job_ = nullptr;
  std::vector<std::thread> threads_;
  int maxLanes_;
};

// sums[k] of the ascending v(1..n) for the levels 0 .. top, each rounded to
// Single after every addition (infinity once it leaves the range), shared
// with the workers. v is the data of a SingleArray, whose room beyond v(n)
// the vector loads may read. Workers only add; the keyboard is polled by the calling
// thread between its batches.
void computeLevelSums(const Single* v, int n, int top, Single* sums, Poll& poll,
                      LevelSumWorkers& workers);

}  // namespace korvanex
