#include "stats/fault.h"

#include <cstdlib>

namespace korvanex {
namespace {
FaultHandler handler_ = nullptr;
}

void setFaultHandler(FaultHandler handler) { handler_ = handler; }

void failRun(uint16_t error, const char* file, unsigned line) {
  if (handler_ != nullptr) handler_(error, file, line);
  std::abort();  // a handler must not return
}

}  // namespace korvanex
