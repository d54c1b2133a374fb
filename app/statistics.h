// The thirteen statistics of the report in one table: what the German
// report labels them, the name a document gives them, the English words an
// error in one says, where the run keeps each result, and the accurate
// companion a document shows beside it. Every output reads this table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/run_state.h"
#include "stats/accurate_stats.h"
#include "stats/outliers.h"

namespace korvanex {

// The statistics of the report, in the order of its lines.
enum class Statistic : uint8_t {
  kArithmeticMean,
  kHarmonicMean,
  kPositiveMean,
  kTrimmedMin,
  kTrimmedMax,
  kTrimmedMid,
  kTrimmedGeo,
  kLowerMedian,
  kMedian,
  kUpperMedian,
  kFirstQuartile,
  kThirdQuartile,
  kGeometricMean,
};
inline constexpr size_t kStatisticCount = static_cast<size_t>(Statistic::kGeometricMean) + 1;

// The statistics of the stored values in binary64, as the run takes them
// once for a report that asks for them: those of stats/accurate_stats.h,
// the accurate trimmed means where the levels of the run's were known, the
// percentiles asked for, in their order, and the median absolute deviation.
struct AccurateStatistics {
  AccurateStats stats;
  std::optional<AccurateTrimmed> trimmed;
  std::vector<double> percentiles;
  // The median absolute deviation, raw and scaled; none without values.
  std::optional<Mad> mad;
};

struct StatisticRow {
  Statistic which;
  const char* label;       // of the German report, code page 437
  const char* name;        // in English, stable: the documents' key
  const char* words;       // what an error while computing it met
  const char* totalWords;  // what an error in its projected total met
  Single Results::*result;  // where the run keeps it
  // Its accurate companion; null where it has none (the medians and
  // quartiles, whose companions are the interpolated ones of "others").
  std::optional<double> (*accurate)(const AccurateStatistics& a);
};

// In the order of Statistic.
inline constexpr std::array<StatisticRow, kStatisticCount> statistics = {{
    {Statistic::kArithmeticMean, "Arithmetisches Mittel:", "arithmeticMean",
     "the arithmetic mean", "the projected total of the arithmetic mean",
     &Results::arithmeticMean,
     [](const AccurateStatistics& a) { return std::optional<double>(a.stats.mean); }},
    {Statistic::kHarmonicMean, "Harmonisches Mittel:", "harmonicMean", "the harmonic mean",
     "the projected total of the harmonic mean", &Results::harmonicMean,
     [](const AccurateStatistics& a) { return a.stats.harmonicMean; }},
    {Statistic::kPositiveMean, "Verallgemeineter Mittelwert:", "positiveMean",
     "the mean of the positive values", "the projected total of the mean of the positive values",
     &Results::positiveMean, [](const AccurateStatistics& a) { return a.stats.positiveMean; }},
    {Statistic::kTrimmedMin, "Minimaler Stutzwert:", "trimmedMin", "the smallest trimmed mean",
     "the projected total of the smallest trimmed mean", &Results::trimmedMin,
     [](const AccurateStatistics& a) {
       return a.trimmed ? std::optional<double>(a.trimmed->min) : std::nullopt;
     }},
    {Statistic::kTrimmedMax, "Maximaler Stutzwert:", "trimmedMax", "the largest trimmed mean",
     "the projected total of the largest trimmed mean", &Results::trimmedMax,
     [](const AccurateStatistics& a) {
       return a.trimmed ? std::optional<double>(a.trimmed->max) : std::nullopt;
     }},
    {Statistic::kTrimmedMid, "Mittlerer Stutzwert:", "trimmedMid", "the middle trimmed mean",
     "the projected total of the middle trimmed mean", &Results::trimmedMid,
     [](const AccurateStatistics& a) {
       return a.trimmed ? std::optional<double>(a.trimmed->mid) : std::nullopt;
     }},
    {Statistic::kTrimmedGeo, "Geometrischer Stutzwert:", "trimmedGeo",
     "the geometric trimmed mean", "the projected total of the geometric trimmed mean",
     &Results::trimmedGeo,
     [](const AccurateStatistics& a) {
       return a.trimmed ? std::optional<double>(a.trimmed->geo) : std::nullopt;
     }},
    {Statistic::kLowerMedian, "Unterer Median:", "lowerMedian", "the lower median",
     "the projected total of the lower median", &Results::lowerMedian, nullptr},
    {Statistic::kMedian, "Medianwert:", "median", "the median",
     "the projected total of the median", &Results::median, nullptr},
    {Statistic::kUpperMedian, "Oberer Median:", "upperMedian", "the upper median",
     "the projected total of the upper median", &Results::upperMedian, nullptr},
    {Statistic::kFirstQuartile, "1. Quartil:", "firstQuartile", "the first quartile",
     "the projected total of the first quartile", &Results::firstQuartile, nullptr},
    {Statistic::kThirdQuartile, "3. Quartil:", "thirdQuartile", "the third quartile",
     "the projected total of the third quartile", &Results::thirdQuartile, nullptr},
    {Statistic::kGeometricMean, "Geometrischer Mittelwert:", "geometricMean",
     "the geometric mean", "the projected total of the geometric mean", &Results::geometricMean,
     [](const AccurateStatistics& a) { return a.stats.geometricMean; }},
}};

// The row of the statistic.
constexpr const StatisticRow& rowOf(Statistic which) {
  return statistics[static_cast<size_t>(which)];
}

// The table stands in the order of Statistic, so that rowOf is an index.
static_assert([] {
  for (size_t i = 0; i < statistics.size(); ++i) {
    if (static_cast<size_t>(statistics[i].which) != i) return false;
  }
  return true;
}());

}  // namespace korvanex
