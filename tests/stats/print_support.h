// What the print programs of the checks against exact arithmetic share:
// the values file (one value a line as the hex digits of its bits), the
// percentages of the command line and a result line "name %a" or "name
// absent".
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "stats/accurate_stats.h"

namespace korvanex {

// The values of the file at path, of Singles or doubles; false after
// saying why on standard error.
template <typename T>
bool readValueBits(const char* path, std::vector<T>& values) {
  using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  std::FILE* in = std::fopen(path, "r");
  if (!in) {
    std::perror(path);
    return false;
  }
  unsigned long long bits = 0;
  while (std::fscanf(in, "%llx", &bits) == 1) {
    values.push_back(std::bit_cast<T>(static_cast<Bits>(bits)));
  }
  std::fclose(in);
  return true;
}

// The percentages of words; false after naming the first that is none.
inline bool readPercentages(int count, char** words, std::vector<Percentage>& percentages) {
  for (int i = 0; i < count; ++i) {
    const std::optional<Percentage> p = percentageOf(words[i]);
    if (!p) {
      std::fprintf(stderr, "%s: not a percentage\n", words[i]);
      return false;
    }
    percentages.push_back(*p);
  }
  return true;
}

// The command line VALUES [PERCENTAGE...]; false after saying why.
template <typename T>
bool readArguments(int argc, char** argv, std::vector<T>& values,
                   std::vector<Percentage>& percentages) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s VALUES [PERCENTAGE...]\n", argv[0]);
    return false;
  }
  return readValueBits(argv[1], values) && readPercentages(argc - 2, argv + 2, percentages);
}

inline void printResult(const char* name, std::optional<double> x) {
  if (x) {
    std::printf("%s %a\n", name, *x);
  } else {
    std::printf("%s absent\n", name);
  }
}

}  // namespace korvanex
