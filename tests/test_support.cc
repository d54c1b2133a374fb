#include "tests/test_support.h"

#include "app/run.h"
#include "files/channels.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

struct RaisedFault {
  uint16_t error;
};

void raiseFault(uint16_t error, const char*, unsigned) { throw RaisedFault{error}; }

}  // namespace

int faultOf(const std::function<void()>& fn) {
  setFaultHandler(raiseFault);
  try {
    fn();
  } catch (const RaisedFault& f) {
    return f.error;
  }
  return 0;
}

FakePlatformTest::FakePlatformTest() { restart(); }

FakePlatformTest::~FakePlatformTest() {
  resetChannels();
  setPlatform(nullptr);
}

void FakePlatformTest::restart() {
  startRun(fake);
}

}  // namespace korvanex
