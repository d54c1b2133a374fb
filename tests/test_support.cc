#include "tests/test_support.h"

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

FakePlatformTest::~FakePlatformTest() = default;

void FakePlatformTest::restart() {
  run_.reset();
  run_ = std::make_unique<::korvanex::Run>(fake);
}

}  // namespace korvanex
