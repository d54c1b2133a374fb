// A look at the keyboard between the steps of a long computation. The
// statistics are handed one: the run's looks for a break or a pause request
// (a break ends the run from there), a test's counts the polls or does
// nothing.
#pragma once

namespace korvanex {

class Poll {
 public:
  virtual ~Poll() = default;
  virtual void operator()() = 0;
};

}  // namespace korvanex
