// A whole run with --outliers and --compare on arbitrary values and
// compared files: it ends normally, with one message line, or refused with
// status 65 (a set of fewer than two values, a line --strict stops at);
// it never crashes and touches no file but its own. The first byte picks
// the options (its bits: --pooled, --plot, the JSON document, --strict,
// --decimal-comma, --confidence=99.9, --skip-invalid or with --strict
// --header, the second field of CSV records), the second splits the rest:
// that many bytes (up to 255) are the compared file, the rest the values
// file; both are read by the same selection.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "app/input_files.h"
#include "app/result_files.h"
#include "app/run.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvanex;
  if (size < 2) return 0;
  const uint8_t pick = data[0];
  const size_t comparedSize = std::min<size_t>(data[1], size - 2);
  const std::string compared(reinterpret_cast<const char*>(data + 2), comparedSize);
  const std::string values(reinterpret_cast<const char*>(data + 2 + comparedSize),
                           size - 2 - comparedSize);

  RunOptions options;
  options.outliers = true;
  options.compareFile = "/data/ZWEITE.WRT";
  options.compareName = "ZWEITE.WRT";
  options.pooled = (pick & 1) != 0;
  options.plot = (pick & 2) != 0;
  if ((pick & 8) != 0) options.findings = FindingsMode::kStrict;
  if ((pick & 16) != 0) options.comma = DecimalComma::kBetweenDigits;
  if ((pick & 32) != 0) options.confidence = {"999", 1, 99.9};
  if ((pick & 64) != 0) {
    // --strict and --skip-invalid refuse each other.
    (options.findings == FindingsMode::kStrict ? options.selection.header
                                               : options.selection.skipInvalid) = true;
  }
  if ((pick & 128) != 0) options.selection.field = 2;
  const bool json = (pick & 4) != 0;
  Run& run = freshRun(json ? makeJsonReport : makeGermanReport, options);
  FakePlatform& fake = static_cast<FakePlatform&>(run.platform);
  const std::string dir = fake.directory + "/";
  fake.files[dir + kValuesFile] = values;
  fake.files[options.compareFile] = compared;

  const int status = runEndsWith([&] { run.run(); });
  if (status < 0 || status > 255) std::abort();
  if (status != 0 && status != kExitDataError && !json &&
      fake.stdoutBytes.find(" an Adresse ") == std::string::npos) {
    std::abort();
  }
  // A refusal writes no result file.
  if (status == kExitDataError && fake.files.count(dir + resultFiles.front().name) != 0) std::abort();
  if (fake.files[dir + kValuesFile] != values || fake.files[options.compareFile] != compared) {
    std::abort();
  }
  std::set<std::string> allowed = {dir + kTotalsFile, dir + kValuesFile, options.compareFile};
  for (const ResultFile& file : resultFiles) allowed.insert(dir + file.name);
  for (const auto& [path, content] : fake.files) {
    if (!allowed.count(path)) std::abort();
  }
  if (fake.openHandles() != 0) std::abort();
  return 0;
}
