#include "fuzz/fuzz_support.h"

#include <memory>

#include "files/channels.h"
#include "files/run_end.h"
#include "textout/printing.h"

namespace korvanex {

FakePlatform& freshFakePlatform() {
  static std::unique_ptr<FakePlatform> fake;
  resetChannels();
  fake = std::make_unique<FakePlatform>();
  fake->stdinConsole = false;
  fake->stdoutConsole = false;
  setPlatform(fake.get());
  resetRunEnd();
  initPrinting();
  return *fake;
}

}  // namespace korvanex
