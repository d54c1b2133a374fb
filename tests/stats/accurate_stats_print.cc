// Prints the accurate statistics of the values in a file, for the check
// against exact arithmetic (accurate_stats_check.py): one Single a line as
// the 8 hex digits of its bits; each result as "name hexadecimal-double" or
// "name absent", then "percentile P q" for every percentage P of the
// command line, then "trimmed k l min max mid geo" for a few pairs of trim
// levels.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "stats/accurate_stats.h"

namespace {

void print(const char* name, std::optional<double> x) {
  if (x) {
    std::printf("%s %a\n", name, *x);
  } else {
    std::printf("%s absent\n", name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s VALUES [PERCENTAGE...]\n", argv[0]);
    return 2;
  }
  std::FILE* in = std::fopen(argv[1], "r");
  if (!in) {
    std::perror(argv[1]);
    return 2;
  }
  std::vector<float> values;
  unsigned bits = 0;
  while (std::fscanf(in, "%x", &bits) == 1) values.push_back(std::bit_cast<float>(uint32_t{bits}));
  std::fclose(in);

  std::vector<korvanex::Percentage> percentages;
  for (int i = 2; i < argc; ++i) {
    const std::optional<korvanex::Percentage> p = korvanex::percentageOf(argv[i]);
    if (!p) {
      std::fprintf(stderr, "%s: not a percentage\n", argv[i]);
      return 2;
    }
    percentages.push_back(*p);
  }
  std::vector<double> percentiles;
  const korvanex::AccurateStats s = korvanex::accurateStats(values, percentages, &percentiles);
  print("sum", s.sum);
  print("mean", s.mean);
  print("harmonicMean", s.harmonicMean);
  print("positiveMean", s.positiveMean);
  print("geometricMean", s.geometricMean);
  print("min", s.min);
  print("max", s.max);
  print("range", s.range);
  print("populationSd", s.populationSd);
  print("sampleSd", s.sampleSd);
  print("standardError", s.standardError);
  print("median", s.median);
  print("firstQuartile", s.firstQuartile);
  print("thirdQuartile", s.thirdQuartile);
  for (size_t i = 0; i < percentiles.size(); ++i) {
    std::printf("percentile %s %a\n", argv[i + 2], percentiles[i]);
  }
  std::vector<float> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.empty()) return 0;
  const int top = static_cast<int>((sorted.size() - 1) / 2);
  const int levels[][2] = {{0, top}, {top, 0}, {top / 3, top / 2}};
  for (const auto& l : levels) {
    const korvanex::AccurateTrimmed t = korvanex::accurateTrimmedMeans(sorted, l[0], l[1]);
    std::printf("trimmed %d %d %a %a %a %a\n", l[0], l[1], t.min, t.max, t.mid, t.geo);
  }
  return 0;
}
