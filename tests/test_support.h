// Shared by the tests: the fault of plain code, and the fixture of whole
// runs, a fresh fake platform for every test with a way to run code that
// may end the run and learn its exit status.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/fake_platform.h"

namespace korvanex {

// The error of the fault that fn raised through failRun, 0 when it
// returned. No platform is needed: the fault ends fn, not the process.
int faultOf(const std::function<void()>& fn);

// Installs a new FakePlatform (80 x 25, redirected standard input and
// output unless a test says otherwise) and starts the run on it: printing,
// channels and the run's end as at program start.
class FakePlatformTest : public ::testing::Test {
 protected:
  FakePlatformTest();
  ~FakePlatformTest() override;
  // Applies changed console settings of fake (size, console flags).
  void restart();

  FakePlatform fake;
};

}  // namespace korvanex
