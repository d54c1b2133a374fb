#include "tests/test_support.h"

#include "app/run.h"
#include "files/channels.h"

namespace korvanex {

FakePlatformTest::FakePlatformTest() {
  fake.stdoutConsole = false;
  fake.stdinConsole = false;
  restart();
}

FakePlatformTest::~FakePlatformTest() {
  resetChannels();
  setPlatform(nullptr);
}

void FakePlatformTest::restart() {
  startRun(fake);
}

}  // namespace korvanex
