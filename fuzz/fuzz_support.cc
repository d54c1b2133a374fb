#include "fuzz/fuzz_support.h"

#include <memory>

#include "app/run.h"
#include "files/channels.h"

namespace korvanex {

FakePlatform& freshFakePlatform() {
  static std::unique_ptr<FakePlatform> fake;
  resetChannels();  // the last input's channels hold handles of the old fake
  fake = std::make_unique<FakePlatform>();
  startRun(*fake);
  return *fake;
}

}  // namespace korvanex
