/*
 * Turns faults into C++ exceptions that unwind the tested code back to the helper that called it,
 * and rebuilds the fixture's run.
 */
#include "tests/test_support.h"

#include <utility>

#include "stats/fault.h"

namespace korvanex {
namespace {

struct RaisedFault {
  uint16_t error;
};

void raiseFault(uint16_t error, const char*, unsigned) { throw RaisedFault{error}; }

void raiseFaultPlace(uint16_t error, const char* file, unsigned line) {
  std::string name = file;
  // With no slash, npos + 1 wraps to 0 and nothing is erased.
  name.erase(0, name.find_last_of('/') + 1);
  throw FaultPlace{error, name + ":" + std::to_string(line)};
}

}  // namespace

int faultOf(const std::function<void()>& fn) {
  // Set on every call, since faultPlaceOf leaves its own handler installed.
  setFaultHandler(raiseFault);
  try {
    fn();
  } catch (const RaisedFault& f) {
    return f.error;
  }
  return 0;
}

FaultPlace faultPlaceOf(const std::function<void()>& fn) {
  setFaultHandler(raiseFaultPlace);
  try {
    fn();
  } catch (const FaultPlace& f) {
    return f;
  }
  return {};
}

FakePlatformTest::FakePlatformTest() { restart(); }

FakePlatformTest::~FakePlatformTest() = default;

void FakePlatformTest::restart() { restart(RunOptions{}); }

void FakePlatformTest::restart(RunOptions options) {
  // Destroys the old run before the new one is built on the same fake.
  run_.reset();
  run_ = std::make_unique<::korvanex::Run>(fake, makeGermanReport, std::move(options));
}

}  // namespace korvanex
