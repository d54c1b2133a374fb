// A whole run on arbitrary totals and values files: it ends normally or
// with one message line, never crashes, and touches no file but its own.
// The first byte splits the input: that many following bytes (up to 64) are
// the totals file, the rest is the values file.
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
  if (size == 0) return 0;
  const size_t totalsSize = std::min<size_t>(data[0] % 65, size - 1);
  const std::string totals(reinterpret_cast<const char*>(data + 1), totalsSize);
  const std::string values(reinterpret_cast<const char*>(data + 1 + totalsSize),
                           size - 1 - totalsSize);

  Run& run = freshRun();
  FakePlatform& fake = static_cast<FakePlatform&>(run.platform);
  const std::string dir = fake.directory + "/";
  if (!totals.empty() || data[0] % 2 == 0) fake.files[dir + kTotalsFile] = totals;
  fake.files[dir + kValuesFile] = values;

  const int status = runEndsWith([&] { run.run(); });
  // The run always ends through the platform, and every error is numbered.
  if (status < 0 || status > 255) std::abort();
  if (status != 0 && fake.stdoutBytes.find(" an Adresse ") == std::string::npos) std::abort();
  // The input files keep their bytes; nothing but the program's files exists.
  if (fake.files[dir + kValuesFile] != values) std::abort();
  std::set<std::string> allowed = {dir + kTotalsFile, dir + kValuesFile};
  for (const ResultFile& file : resultFiles) allowed.insert(dir + file.name);
  for (const auto& [path, content] : fake.files) {
    if (!allowed.count(path)) std::abort();
  }
  if (fake.openHandles() != 0) std::abort();
  return 0;
}
