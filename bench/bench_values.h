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

// The same values as the second field of CSV records with a header: with a
// date before them (columns 2, as a measuring station writes them), or with
// a longer number before them and a text behind, every seventh quoted with a
// comma in it (columns 3).
inline std::string benchCsv(int count, int columns) {
  const std::string column = benchValues(count);
  std::string file = columns == 2 ? "date,value\r\n" : "time,value,note\r\n";
  size_t from = 0;
  for (int line = 1; from < column.size(); ++line) {
    const size_t end = column.find("\r\n", from);
    const std::string value = column.substr(from, end - from);
    if (columns == 2) {
      file += std::to_string(19580000 + line) + "," + value + "\r\n";
    } else {
      file += std::to_string(1700000000 + line) + "," + value +
              (line % 7 == 0 ? ",\"checked, ok\"\r\n" : ",ok\r\n");
    }
    from = end + 2;
  }
  return file;
}

}  // namespace korvanex
