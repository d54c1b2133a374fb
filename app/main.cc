// korvanex: summarises the column of values in KORVANEX.WRT of the current
// directory; takes no arguments.
#include <new>

#include "app/run.h"
#include "files/run_end.h"
#include "platform/posix_platform.h"

int main() {
  static korvanex::PosixPlatform platform;
  korvanex::startRun(platform);
  korvanex::RunState* state = nullptr;
  try {
    state = new korvanex::RunState();
  } catch (const std::bad_alloc&) {
    korvanex::failStartup();
  }
  korvanex::runKorvanex(*state);
}
