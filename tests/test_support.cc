#include "tests/test_support.h"

#include "files/channels.h"
#include "files/run_end.h"
#include "textout/printing.h"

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
  setPlatform(&fake);
  resetChannels();
  resetRunEnd();
  initPrinting();
}

}  // namespace korvanex
