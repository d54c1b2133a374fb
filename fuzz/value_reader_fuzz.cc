// The reading of the values in its fast form against its literal twin over
// an arbitrary values file: the same values bit for bit, counts, sums,
// findings, polls in the same order, and the same fault at the same line;
// and both forms of the count of the lines the same count, polls and fault.
// The first byte chooses the decimal comma and a values array short of the
// lines; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tests/files/reading_outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvanex;
  if (size == 0) return 0;
  const DecimalComma comma =
      (data[0] & 1) != 0 ? DecimalComma::kBetweenDigits : DecimalComma::kEndsNumber;
  const int16_t upper = (data[0] & 2) != 0 ? static_cast<int16_t>(data[0] >> 2) : 16383;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Run& run = freshRun();
  FakePlatform& fake = static_cast<FakePlatform&>(run.platform);
  const ReadingOutcome literal = readingOutcome(fake, run, bytes, ReaderForm::kLiteral, comma, upper);
  const ReadingOutcome fast = readingOutcome(fake, run, bytes, ReaderForm::kFast, comma, upper);
  if (const std::string difference = firstDifference(literal, fast); !difference.empty()) {
    std::fprintf(stderr, "literal against fast: %s\n", difference.c_str());
    std::abort();
  }
  const ReadingOutcome literalCount = countingOutcome(fake, run, bytes, ReaderForm::kLiteral);
  const ReadingOutcome fastCount = countingOutcome(fake, run, bytes, ReaderForm::kFast);
  if (const std::string difference = firstDifference(literalCount, fastCount);
      !difference.empty()) {
    std::fprintf(stderr, "the count, literal against fast: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
