// The reading of a selection of the values (a field of delimited text, a
// header, lines left out) in its fast form against its literal twin over
// an arbitrary file: the same values bit for bit, counts, sums, lines,
// findings, polls in the same order, and the same fault at the same line.
// The first byte chooses the field (0 to 3, 0 the whole line), the header,
// --skip-invalid, the delimiter and a values array short of the values; the
// rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tests/files/reading_outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvanex;
  if (size == 0) return 0;
  ValueSelection selection;
  selection.field = data[0] & 3;
  selection.header = (data[0] & 4) != 0;
  selection.skipInvalid = (data[0] & 8) != 0;
  selection.delimiter = (data[0] & 16) != 0 ? ';' : ',';
  const int16_t upper = (data[0] & 32) != 0 ? static_cast<int16_t>(data[0] >> 6) : 16383;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Run& run = freshRun();
  FakePlatform& fake = static_cast<FakePlatform&>(run.platform);
  const ReadingOutcome literal =
      selectionOutcome(fake, run, bytes, selection, ReaderForm::kLiteral, upper);
  const ReadingOutcome fast = selectionOutcome(fake, run, bytes, selection, ReaderForm::kFast, upper);
  if (const std::string difference = firstDifference(literal, fast); !difference.empty()) {
    std::fprintf(stderr, "literal against fast: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
