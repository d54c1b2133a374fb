// The values the benchmarks of a whole run and of the reading take: both
// signs between 0.5 and 4 with a few zeros, written as a person would
// write them; larger magnitudes overflow the last merges of the geometric
// mean at the largest count.
#pragma once

#include <random>
#include <string>

namespace korvanex {

inline std::string benchValues(int count) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> magnitude(0.5, 4.0);
  std::string file;
  for (int i = 0; i < count; ++i) {
    const unsigned pick = rng() % 16;
    const double v = pick == 0 ? 0.0 : (pick < 4 ? -1 : 1) * magnitude(rng);
    file += std::to_string(v) + "\r\n";
  }
  return file;
}

}  // namespace korvanex
