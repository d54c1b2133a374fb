// readLine over a channel on an arbitrary file: every line comes back
// without line-end or NUL bytes, no more bytes than the file holds, and the
// reading ends at the end of the data.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/channels.h"
#include "files/line_reading.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvanex;
  Run& run = freshRun();
  FakePlatform& fake = static_cast<FakePlatform&>(run.platform);
  Channels& channels = run.channels;
  fake.files[fake.directory + "/KORVANEX.WRT"] =
      std::string(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  size_t lines = 0;
  const int status = runEndsWith([&] {
    channels.open("I", 1, "KORVANEX.WRT");
    std::string line;
    while (channels.atEndOfFile(1) == 0) {
      readLine(channels, 1, line);
      if (line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) std::abort();
      total += line.size();
      if (++lines > size + 1) std::abort();  // every line consumes a byte
    }
    channels.close({});
  });
  // Only an over-long line (error 5) may end the reading early.
  if (status != -1 && status != 5) std::abort();
  if (total > size) std::abort();
  return 0;
}
