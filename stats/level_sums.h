// The level means of the trimmed means: for every level k the sum of the
// sorted values k + 1 .. n - k divided by their number, many levels at once
// in vector lanes and shared with worker threads.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "stats/numeric.h"
#include "stats/poll.h"

namespace korvanex {

// Threads that share the level sums of one run. Started as soon as the
// number of values is known, so that by the time the values are sorted
// they are waiting for work; only from 8,192 values on, where
// they pay, one fewer than the processors the run may use (up to four),
// and fewer (or none) where no thread can be had.
class LevelSumWorkers {
 public:
  // The level sums add 4, 8 or 16 levels in one vector, the widest the
  // processor has; maxLanes caps the width (for the tests, which prove that
  // every width gives the same bits).
  LevelSumWorkers(Single valueCount, unsigned processors, int maxLanes = 16);
  ~LevelSumWorkers();  // stops the threads
  LevelSumWorkers(const LevelSumWorkers&) = delete;
  LevelSumWorkers& operator=(const LevelSumWorkers&) = delete;

  struct Job;
  // Hands the job to the threads; finish closes it and waits for the
  // threads that took part in it, not for those that did not wake up in
  // time. The threads then wait for the next job.
  void share(Job& job);
  void finish();
  int maxLanes() const { return maxLanes_; }

 private:
  void work();

  static constexpr int kStopped = -1;
  std::atomic<int> jobs_{0};      // jobs shared so far, or kStopped
  std::atomic<bool> open_{false};  // whether threads may still join the job
  std::atomic<int> joined_{0};    // threads that joined a job, all jobs
  std::atomic<int> left_{0};      // threads done with the job they joined
  Job* job_ = nullptr;
  std::vector<std::thread> threads_;
  int maxLanes_;
};

// The extremes of the level means of the ascending v(1..n) for the levels
// 0 .. top: the level sums, each rounded to Single after every addition,
// divided by their number of values and stored. Polls once for every 2,048
// levels, as the means are compared, and between the batches of levels the
// calling thread adds. A level sum beyond the Single range: error 6, after
// the polls of the levels before it. v is the data of a SingleArray, whose
// room beyond v(n) the vector loads may read.
struct LevelMeans {
  Single min = 0;
  Single max = 0;
  // The levels of min and max, the first where several share the extreme.
  int minLevel = 0;
  int maxLevel = 0;
};
LevelMeans levelMeans(const Single* v, int n, int top, Poll& poll, LevelSumWorkers& workers);

}  // namespace korvanex
