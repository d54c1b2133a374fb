// numberText of arbitrary bit patterns equals the slow reference built from
// exact integer arithmetic, and its printed form obeys the text limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tests/textout/reference_number_text.h"
#include "textout/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvanex;
  if (size < 4) return 0;
  Run& run = freshRun();
  uint32_t bits;
  std::memcpy(&bits, data, 4);
  Single x;
  std::memcpy(&x, &bits, 4);
  const std::string text = numberText(run.texts, x).bytes();
  if (text != referenceText(bits)) std::abort();
  if (text.size() < 2 || text.size() > 13) std::abort();
  return 0;
}
