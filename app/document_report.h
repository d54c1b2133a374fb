// The report for programs: instead of the German lines, one document on
// standard output at the end of the run, JSON or TSV, in UTF-8 with LF line
// ends. Nothing is drawn and no key is awaited; the result files and the
// status are the run's as with the German report.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/distribution_picture.h"
#include "app/report.h"
#include "stats/accurate_stats.h"

namespace korvanex {

class Run;

enum class DocumentFormat : uint8_t { kJson, kTsv };

class DocumentReport : public Report {
 public:
  DocumentReport(Run& run, DocumentFormat format) : run_(run), format_(format) {}

  void runBegins(Poll&) override {}
  void expectedTotal(Single expectedCount, Poll&) override;
  void noValues() override {}
  void valuesRead(Single valueCount, Poll&) override;
  void statistic(Statistic which, Single value, const RunState& s, Poll&) override;
  void sum(Single, Poll&) override {}
  // --plot: the bins of a redirected picture go into the JSON document as
  // "plot", whatever the terminal.
  int binsRoom() const override { return pictureBinsRoom(kRedirectedWindowLines); }
  void distribution(const Histogram& bins, const Results&, Poll&) override { bins_ = bins; }
  void runFails(uint16_t, const char*, unsigned) override {}
  void runBroken() override {}
  bool awaitsKey() const override { return false; }
  void keyAwaited() override {}
  void keyTaken() override {}
  void runEnds(int status) override;
  FileFault outputFault() const override { return outputFault_; }

 private:
  struct Shown {
    bool shown = false;
    Single value = 0;
  };
  // The accurate statistics of the stored values: sorted says that they
  // stand in ascending order (with the trimmed means' levels known).
  void takeAccurate(bool sorted);
  // The accurate companion of the i-th statistic, where it has one.
  std::optional<double> accurateOf(size_t i) const;
  std::string json(int status) const;
  std::string tsv(int status) const;

  Run& run_;
  DocumentFormat format_;
  std::array<Shown, 13> statistics_{};
  bool expectedKnown_ = false;
  bool valuesKnown_ = false;
  // Of the stored values, before the geometric mean merges them away.
  bool accurateKnown_ = false;
  AccurateStats accurate_;
  std::optional<AccurateTrimmed> trimmed_;
  std::vector<double> percentiles_;  // of --percentiles, in their order
  FileFault outputFault_ = FileFault::kNone;
  Histogram bins_;  // of --plot; no bin without it
};

// Appends text as a JSON string: quoted, escaped, and valid UTF-8 whatever
// the bytes (a byte that begins no valid UTF-8 sequence stands for the
// Latin-1 character of its value).
void appendJsonString(std::string& out, std::string_view text);
// The shortest decimal that reads back as the same Single: 2.5, 1e+30.
std::string shortestText(Single x);

}  // namespace korvanex
