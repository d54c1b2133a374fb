// The outputs tell the same run: whichever report is chosen (the German
// one, the English one, -q, the JSON or TSV document), the run computes the same projected
// totals at the same points, so that it ends with the same status, the same
// words on standard error and the same result files; without result files
// only the files stay as they were.
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>
#include <map>
#include <random>
#include <set>
#include <string>

#include "app/result_files.h"
#include "app/run.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

struct Outcome {
  int status = -1;
  std::string stderrBytes;
  std::map<std::string, std::string> files;
  std::string reason;  // the English words of the error that ended the run
  std::string words;   // the same without the program's and the file's name
  RunState state;
  std::string stdoutBytes;
  long polls = 0;
};

struct Input {
  std::string totals;  // the totals file; none when empty
  std::string values;
};

Outcome runOn(const Input& in, MakeReport make, bool writesFiles = true,
              RunOptions options = {}) {
  FakePlatform fake;
  if (!in.totals.empty()) fake.files["/data/KORVANEX.DAT"] = in.totals;
  fake.files["/data/KORVANEX.WRT"] = in.values;
  for (const ResultFile& file : resultFiles) fake.files[std::string("/data/") + file.name] = "old\r\n";
  options.resultFiles = writesFiles;
  Outcome out;
  Run run(fake, make, options);
  out.status = runEndsWith([&] { run.run(); });
  out.stderrBytes = fake.stderrBytes;
  out.files = fake.files;
  out.reason = run.firstError().reason;
  out.words = run.firstError().words();
  out.state = run.state;
  out.stdoutBytes = fake.stdoutBytes;
  out.polls = fake.keyTakes;
  return out;
}

// A few values of mixed sizes about 1, now and then a negative, a zero or
// a large one.
std::string randomValues(std::mt19937& g) {
  const auto pick = [&g](int n) { return std::uniform_int_distribution<int>(0, n - 1)(g); };
  const int n = 1 + pick(57);
  const int shape = pick(6);
  std::string values;
  for (int i = 0; i < n; ++i) {
    const int kind = pick(12);
    const double spread = shape == 0 ? 1.3 : shape == 1 ? 2.0 : shape == 2 ? 0.6 : 5.0;
    double x = std::uniform_real_distribution<double>(-0.3, spread)(g);
    if (kind == 0) x = -x * 4;
    if (kind == 1) x = 0;
    if (kind == 2 && shape == 3) x *= 1e30;
    // Most values near the top and a tail of small ones; or two humps, a
    // wide one below 0 and a narrow one above.
    if (shape == 4) x = kind < 4 ? x / 4 : 1.5 + x / 10;
    if (shape == 5) x = kind < 6 ? -4 - x : 0.2 + x / 10;
    char text[32];
    std::snprintf(text, sizeof text, "%.4g\r\n", x);
    values += text;
  }
  return values;
}

// The statistics of the results in the order of the report; absent where
// the report has no line.
std::vector<std::optional<Single>> reported(const RunState& s) {
  const Results& r = s.results;
  const bool positive = s.positiveCount > 0;
  return {r.arithmeticMean, s.reciprocalSum != 0 ? std::optional(r.harmonicMean) : std::nullopt,
          positive ? std::optional(r.positiveMean) : std::nullopt,
          r.trimmedMin, r.trimmedMax, r.trimmedMid, r.trimmedGeo, r.lowerMedian, r.median,
          r.upperMedian, r.firstQuartile, r.thirdQuartile,
          positive ? std::optional(r.geometricMean) : std::nullopt};
}

// An expected total whose projected totals overflow first at the target
// statistic: just large enough for its magnitude, too small for every one
// before it. Empty where an earlier one is as large.
std::string totalThatOverflowsAt(const RunState& s, size_t target) {
  const std::vector<std::optional<Single>> stats = reported(s);
  if (!stats[target] || *stats[target] == 0) return "";
  const double size = std::fabs(*stats[target]);
  for (size_t i = 0; i < target; ++i) {
    if (stats[i] && std::fabs(*stats[i]) >= size * 0.999) return "";
  }
  const double beyond = (3.41e38 + std::fabs(s.valueSum)) / size;
  if (beyond > 1e38) return "";
  char text[40];
  std::snprintf(text, sizeof text, "%.0f\r\n", std::ceil(beyond) + s.valueCount);
  return text;
}

TEST(EveryOutputTest, EachReportEndsTheRunAsThePlainOneDoes) {
  std::mt19937 g(20270104);
  std::set<std::string> faultsMet;
  int completed = 0;
  static constexpr std::array<const char*, 6> kTotals = {"", "0\r\n", "3E38\r\n",
                                                         "-3E38\r\n", "40\r\n", "1\r\n"};
  for (int i = 0; i < 4000; ++i) {
    Input in{"", randomValues(g)};
    // Half of the cases with an expected total from a plain list, the
    // others with one that makes a chosen statistic the first to overflow.
    if (i % 2 == 0) {
      in.totals = kTotals[static_cast<size_t>(i / 2) % kTotals.size()];
    } else {
      in.totals = totalThatOverflowsAt(runOn(in, makeQuietReport).state, (i / 2) % 13);
    }
    const Outcome plain = runOn(in, makeGermanReport);
    const std::string name = "case " + std::to_string(i) + ": totals '" + in.totals +
                             "', values '" + in.values + "'";
    for (const MakeReport make :
         {makeQuietReport, makeJsonReport, makeTsvReport, makeEnglishReport}) {
      const Outcome other = runOn(in, make);
      ASSERT_EQ(other.status, plain.status) << name;
      ASSERT_EQ(other.stderrBytes, plain.stderrBytes) << name;
      ASSERT_EQ(other.files, plain.files) << name;
    }
    // Without result files the status and the words are the same, and no
    // file changes.
    const Outcome without = runOn(in, makeGermanReport, false);
    ASSERT_EQ(without.status, plain.status) << name;
    ASSERT_EQ(without.stderrBytes, plain.stderrBytes) << name;
    if (plain.status == 0) ++completed;
    if (plain.status == 6) faultsMet.insert(plain.reason);
  }
  EXPECT_GT(completed, 100);
  // A fault in the projected total of every statistic that can be the
  // first to overflow. The middle and geometric trimmed means lie between
  // the smallest and the largest in size, the median between the lower
  // and the upper one, and the geometric mean is never larger than the
  // mean of the positive values: their totals never overflow first.
  const char* const kStatistics[] = {
      "the arithmetic mean",       "the harmonic mean", "the mean of the positive values",
      "the smallest trimmed mean", "the largest trimmed mean", "the lower median",
      "the upper median",          "the first quartile",  "the third quartile",
  };
  for (const char* statistic : kStatistics) {
    const std::string reason = std::string("korvanex: the projected total of ") + statistic +
                               " is beyond the range of a single-precision number";
    EXPECT_TRUE(faultsMet.count(reason)) << reason;
  }
}


// What the lines of a report show, whatever their language: the numbers
// after each label, which ends with the line's last colon (a line without
// one, a row of the picture, whole), after the three lines of the banner.
// The names under the picture's box line (which begin with the smallest
// value's mark and end the report) show the smallest and the largest value. A run that failed
// ends with its message line, which is left out.
std::vector<std::string> shownNumbers(std::string report, bool failed) {
  if (failed) report.erase(report.rfind('\n', report.size() - 2) + 1);
  std::vector<std::string> shown;
  size_t at = 0;
  for (int banner = 0; banner < 3; ++banner) at = report.find('\n', at) + 1;
  while (at < report.size()) {
    const size_t end = report.find('\n', at);
    std::string line = report.substr(at, end - at);
    at = end == std::string::npos ? report.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("\xC3 Min ")) {
      // The last lines, which the fit rule breaks where the names' words
      // make them too long.
      const std::string names = report.substr(at - line.size() - 2);
      const size_t max = names.find(" Max ") + 5;
      shown.push_back(line.substr(6, line.find(' ', 6) - 6) + " " +
                      names.substr(max, names.find_first_of(" \r\n", max) - max));
      break;
    }
    const size_t colon = line.rfind(':');
    shown.push_back(colon == std::string::npos ? line : line.substr(colon + 1));
  }
  return shown;
}

TEST(EveryOutputTest, EnglishReportShowsTheGermanNumbersInTheirOrder) {
  // The same cases with --extra, percentiles and, every other case, --plot:
  // the same numbers in the same places, the same polls between them, the
  // same status, words and files; the English message line says the
  // error's number and its words.
  std::mt19937 g(20270105);
  static constexpr std::array<const char*, 5> kTotals = {"", "0\r\n", "3E38\r\n", "40\r\n",
                                                         "1\r\n"};
  int failed = 0;
  for (int i = 0; i < 600; ++i) {
    const Input in{kTotals[static_cast<size_t>(i) % kTotals.size()], randomValues(g)};
    RunOptions options;
    options.extra = true;
    options.percentiles = {*percentageOf("50"), *percentageOf("99.5")};
    options.plot = i % 2 == 0;
    const Outcome german = runOn(in, makeGermanReport, true, options);
    const Outcome english = runOn(in, makeEnglishReport, true, options);
    const std::string name = "case " + std::to_string(i) + ": totals '" + in.totals +
                             "', values '" + in.values + "'";
    ASSERT_EQ(english.status, german.status) << name;
    ASSERT_EQ(english.stderrBytes, german.stderrBytes) << name;
    ASSERT_EQ(english.files, german.files) << name;
    ASSERT_EQ(english.polls, german.polls) << name;
    const std::vector<std::string> shown = shownNumbers(german.stdoutBytes, german.status != 0);
    ASSERT_GT(shown.size(), 2u) << name;
    ASSERT_EQ(shownNumbers(english.stdoutBytes, english.status != 0), shown) << name;
    if (german.status != 0) {
      ++failed;
      const std::string& out = english.stdoutBytes;
      const size_t message = out.rfind('\n', out.size() - 2) + 1;
      ASSERT_EQ(out.substr(message, 6 + std::to_string(german.status).size()),
                "Error " + std::to_string(german.status))
          << name << "\n" << out;
      ASSERT_TRUE(out.ends_with(": " + german.words + "\r\n")) << name << "\n" << out;
    }
  }
  EXPECT_GT(failed, 20);
}

}  // namespace
}  // namespace korvanex
