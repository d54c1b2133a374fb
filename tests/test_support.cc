#include "tests/test_support.h"

#include "files/channels.h"
#include "files/run_end.h"
#include "textout/printing.h"

namespace korvanex {

int runEndsWith(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const FakeExit& e) {
    return e.status;
  }
  return -1;
}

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
