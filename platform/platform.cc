#include "platform/platform.h"

namespace korvanex {
namespace {
Platform* current = nullptr;
}

Platform& platform() { return *current; }
void setPlatform(Platform* p) { current = p; }

}  // namespace korvanex
