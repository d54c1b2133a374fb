// Prints the binary64 statistics of the values in a file, for the check
// against exact arithmetic (binary64_stats_check.py): one double a line as
// the 16 hex digits of its bits; each result as "name hexadecimal-double",
// "name absent", "name beyond" (beyond the binary64 range) or "name
// negative-root", then "percentile P q" for every percentage P of the
// command line, then "total E s t" for the projected total t of the
// statistic s with the expected count E, for a few of both.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "stats/binary64_stats.h"
#include "tests/stats/print_support.h"

namespace {

using korvanex::Binary64Fault;
using korvanex::Binary64Value;

void print(const char* name, std::optional<Binary64Value> x) {
  if (!x || x->fault == Binary64Fault::kNone) {
    korvanex::printResult(name, x ? std::optional<double>(x->value) : std::nullopt);
  } else if (x->fault == Binary64Fault::kBeyondRange) {
    std::printf("%s beyond\n", name);
  } else if (x->fault == Binary64Fault::kNegativeRoot) {
    std::printf("%s negative-root\n", name);
  }
}

class NoPoll : public korvanex::Poll {
 public:
  void operator()() override {}
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> values;
  std::vector<korvanex::Percentage> percentages;
  if (!korvanex::readArguments(argc, argv, values, percentages)) return 2;
  NoPoll poll;
  std::vector<double> percentiles;
  const korvanex::Binary64Stats s = korvanex::binary64Stats(values, poll, percentages, &percentiles);
  const auto value = [](double x) { return std::optional<Binary64Value>(Binary64Value{x}); };
  const auto optional = [](std::optional<double> x) {
    return x ? std::optional<Binary64Value>(Binary64Value{*x}) : std::nullopt;
  };
  const std::pair<const char*, std::optional<Binary64Value>> results[] = {
      {"sum", s.sum},
      {"mean", value(s.mean)},
      {"harmonicMean", s.harmonicMean},
      {"positiveMean", optional(s.positiveMean)},
      {"trimmedMin", value(s.trimmedMin)},
      {"trimmedMax", value(s.trimmedMax)},
      {"trimmedMid", value(s.trimmedMid)},
      {"trimmedGeo", s.trimmedGeo},
      {"lowerMedian", value(s.lowerMedian)},
      {"median", value(s.median)},
      {"upperMedian", value(s.upperMedian)},
      {"firstQuartile", value(s.firstQuartile)},
      {"thirdQuartile", value(s.thirdQuartile)},
      {"geometricMean", optional(s.geometricMean)},
      {"min", value(s.min)},
      {"max", value(s.max)},
      {"populationSd", s.populationSd},
      {"sampleSd", s.sampleSd},
      {"standardError", optional(s.standardError)},
      {"typeSevenFirstQuartile", value(s.typeSevenFirstQuartile)},
      {"typeSevenMedian", value(s.typeSevenMedian)},
      {"typeSevenThirdQuartile", value(s.typeSevenThirdQuartile)},
  };
  for (const auto& [name, result] : results) print(name, result);
  for (size_t i = 0; i < percentiles.size(); ++i) {
    std::printf("percentile %s %a\n", argv[i + 2], percentiles[i]);
  }
  const double n = static_cast<double>(s.count);
  for (const double expected : {0.0, n, n + 7, -3.5, 1e300}) {
    for (const double statistic : {s.mean, s.median, s.trimmedMin, 2.5, -1e-300}) {
      const Binary64Value t = korvanex::projectedTotal(expected, s.count, s.exactSum, statistic);
      std::printf("total %a %a ", expected, statistic);
      print("", t);
    }
  }
  return 0;
}
