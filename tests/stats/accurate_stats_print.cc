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
#include "tests/stats/print_support.h"

using korvanex::printResult;

int main(int argc, char** argv) {
  std::vector<float> values;
  std::vector<korvanex::Percentage> percentages;
  if (!korvanex::readArguments(argc, argv, values, percentages)) return 2;
  std::vector<double> percentiles;
  const korvanex::AccurateStats s = korvanex::accurateStats(values, percentages, &percentiles);
  printResult("sum", s.sum);
  printResult("mean", s.mean);
  printResult("harmonicMean", s.harmonicMean);
  printResult("positiveMean", s.positiveMean);
  printResult("geometricMean", s.geometricMean);
  printResult("min", s.min);
  printResult("max", s.max);
  printResult("range", s.range);
  printResult("populationSd", s.populationSd);
  printResult("sampleSd", s.sampleSd);
  printResult("standardError", s.standardError);
  printResult("median", s.median);
  printResult("firstQuartile", s.firstQuartile);
  printResult("thirdQuartile", s.thirdQuartile);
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
