// parseNumber on arbitrary text: it returns a number that is never NaN, or
// ends the run with error 6 (too large) or 13 (a type mark that does not fit);
// examineLine reads the same value and ends the same way.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/line_findings.h"
#include "files/line_reading.h"
#include "files/number_parsing.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvanex;
  freshRun();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  double value = 0;
  const int status = runEndsWith([&] { value = parseNumber(text); });
  if (status == -1 && std::isnan(value)) std::abort();
  if (status != -1 && status != 6 && status != 13) std::abort();
  LineReading reading{};
  if (runEndsWith([&] { reading = examineLine(text); }) != status) std::abort();
  if (status == -1 && std::memcmp(&reading.value, &value, sizeof value) != 0) std::abort();
  return 0;
}
