// Prints scanNumberBinary64 of each text of a file, for the check against
// exact decimal arithmetic (binary64_numbers_check.py): one text a line as
// the hex digits of its bytes; each value as a hexadecimal double, or
// "error N" for a text that ends the run with error N.
#include <cstdint>
#include <cstdio>
#include <string>

#include "files/number_parsing.h"
#include "stats/fault.h"

namespace {

struct Raised {
  uint16_t error;
};
void raise(uint16_t error, const char*, unsigned) { throw Raised{error}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TEXTS\n", argv[0]);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "r");
  if (!in) {
    std::perror(argv[1]);
    return 2;
  }
  korvanex::setFaultHandler(raise);
  char line[2048];
  while (std::fgets(line, sizeof line, in)) {
    std::string text;
    unsigned byte = 0;
    for (const char* p = line; std::sscanf(p, "%2x", &byte) == 1; p += 2) {
      text += static_cast<char>(byte);
    }
    try {
      std::printf("%a\n", korvanex::scanNumberBinary64(text).value);
    } catch (const Raised& r) {
      std::printf("error %u\n", r.error);
    }
  }
  std::fclose(in);
  return 0;
}
