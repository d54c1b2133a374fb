#include "fuzz/fuzz_support.h"

#include <memory>
#include <utility>

namespace korvanex {

Run& freshRun(MakeReport make, RunOptions options) {
  static std::unique_ptr<FakePlatform> fake;
  static std::unique_ptr<Run> run;
  run.reset();  // before the platform it holds handles of
  fake = std::make_unique<FakePlatform>();
  run = std::make_unique<Run>(*fake, make, std::move(options));
  return *run;
}

}  // namespace korvanex
