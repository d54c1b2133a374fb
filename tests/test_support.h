// Shared test fixture: a fresh fake platform for every test, and a way to
// run code that may end the run and learn its exit status.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/fake_platform.h"

namespace korvanex {

// Installs a new FakePlatform (80 x 25, redirected standard output unless a
// test says otherwise) and resets printing, channels and the run's end.
class FakePlatformTest : public ::testing::Test {
 protected:
  FakePlatformTest();
  ~FakePlatformTest() override;
  // Applies changed console settings of fake (size, console flags).
  void restart();

  FakePlatform fake;
};

}  // namespace korvanex
