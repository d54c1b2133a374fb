// Shared by the tests: the fault of plain code, and the fixture of whole
// runs, a fresh fake platform for every test with a run on it and a way to
// run code that may end the run and learn its exit status.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/run.h"
#include "platform/fake_platform.h"

namespace korvanex {

// The error of the fault that fn raised through failRun, 0 when it
// returned. No platform is needed: the fault ends fn, not the process.
int faultOf(const std::function<void()>& fn);
// The same with the place of the failRun call: the source file's name
// without its folder and the line, "numeric.h:152"; "" when fn returned.
struct FaultPlace {
  int error = 0;
  std::string place;
  bool operator==(const FaultPlace&) const = default;
};
FaultPlace faultPlaceOf(const std::function<void()>& fn);

// A FakePlatform (80 x 25, redirected standard input and output unless a
// test says otherwise) and a run on it, as at program start.
class FakePlatformTest : public ::testing::Test {
 protected:
  FakePlatformTest();
  ~FakePlatformTest() override;
  // A fresh run on fake: after a run has ended, or after a change of the
  // console settings of fake (size, console flags).
  // (Two functions, not a default argument: GCC 12 for arm64 takes the
  // strings of a temporary RunOptions, once moved from, for uninitialized.)
  void restart();
  void restart(RunOptions options);

  ::korvanex::Run& run() { return *run_; }
  Channels& channels() { return run_->channels; }
  Console& console() { return run_->console; }
  TextStorage& texts() { return run_->texts; }

  FakePlatform fake;
  std::unique_ptr<::korvanex::Run> run_;
};

}  // namespace korvanex
