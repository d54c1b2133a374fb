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

enum class DocumentFormat : uint8_t { kJson, kTsv };

class DocumentReport : public Report {
 public:
  // Writes through the platform's standard output, the texts of numbers
  // from texts; the options name the inputs and the percentiles.
  DocumentReport(const ReportSetup& setup, DocumentFormat format)
      : platform_(setup.platform), texts_(setup.texts), options_(setup.options), format_(format) {}

  void runBegins(Poll&) override {}
  void expectedTotal(Single expectedCount, Poll&) override;
  void noValues() override { noValues_ = true; }
  void valuesRead(Single valueCount, Poll&) override;
  void statistic(Statistic which, Single value, Poll&) override;
  void projectedTotal(Statistic, Single) override {}
  void sum(Single, Poll&) override {}
  // --accurate: the numbers are binary64 ones, and the document says so.
  void valuesRead64(const Binary64Counts& counts, Poll&) override {
    valuesKnown_ = true;
    binary64_ = true;
    counts64_ = counts;
  }
  void statistic64(Statistic which, double value, Poll&) override {
    statistics_[static_cast<size_t>(which)] = {true, value};
  }
  void sum64(double valueSum, Poll&) override { sum64_ = valueSum; }
  // --plot: the bins of a redirected picture go into the JSON document as
  // "plot", whatever the terminal.
  int binsRoom() const override { return pictureBinsRoom(kRedirectedWindowLines); }
  void distribution(const Histogram& bins, const Results&, Poll&) override { bins_ = bins; }
  // --outliers and --compare: objects of their own, and rows in TSV.
  void outliers(const OutlierFindings& o, Poll&) override { outliers_ = o; }
  void comparison(const Comparison& c, Poll&) override { comparison_ = c; }
  // The accurate statistics and the result files' lines, whenever the
  // run has them.
  bool wantsAccurate() const override { return true; }
  void accurateStatistics(const AccurateStatistics& a) override {
    accurate_ = a;
    accurateKnown_ = true;
  }
  bool wantsResultTexts() const override { return true; }
  void runFails(const RunError&, const char*, unsigned) override {}
  void runBroken() override {}
  bool awaitsKey() const override { return false; }
  void keyAwaited() override {}
  void keyTaken() override {}
  void runEnds(const RunEnd& end) override;
  FileFault outputFault() const override { return outputFault_; }

 private:
  struct Shown {
    bool shown = false;
    double value = 0;  // a Single's, unless binary64_
  };
  // A number of the run as the document writes it, its shortest decimal,
  // and as the report shows it, its number text without the blank.
  std::string valueText(double x) const;
  std::string numberText(double x) const;
  // The counts of the values read, of those not 0 and of those above 0.
  Binary64Counts countsOf(const RunState& s) const;
  // The accurate companion of the i-th statistic, where it has one.
  std::optional<double> accurateOf(size_t i) const;
  std::string json(const RunEnd& end) const;
  std::string tsv(const RunEnd& end) const;
  // The rows of the TSV document after the statistics: the inputs, the
  // status and the error, each a name and a value.
  void appendTsvEnd(std::string& t, const RunEnd& end) const;
  // The file the values came from, as the document names it.
  // The lines of the values file that were read: one a value, unless a
  // selection of the values (--field, --header, --skip-invalid) read them.
  long linesOf(const RunState& s, long values) const;
  std::string valuesFileName() const;

  Platform& platform_;
  TextStorage& texts_;
  const RunOptions& options_;
  DocumentFormat format_;
  std::array<Shown, kStatisticCount> statistics_{};
  // The expected total as the input gave it; none where none is known (0).
  std::optional<Single> expected_;
  bool valuesKnown_ = false;  // the values were read
  bool noValues_ = false;     // the values file was empty
  // Of the stored values, as the run tells them.
  bool accurateKnown_ = false;
  AccurateStatistics accurate_;
  FileFault outputFault_ = FileFault::kNone;
  Histogram bins_;  // of --plot; no bin without it
  std::optional<OutlierFindings> outliers_;
  std::optional<Comparison> comparison_;
  bool binary64_ = false;  // --accurate
  Binary64Counts counts64_;
  double sum64_ = 0;
};

// A part of the document that both forms show alike: a leaf (a JSON
// number, string, true, false or null) or an object or array of parts. The
// JSON document writes it as it stands, the TSV document one row per leaf,
// named by its path: "comparison.samples.1.mean".
struct DocumentPart {
  enum class Kind : uint8_t { kLeaf, kObject, kArray };
  Kind kind = Kind::kLeaf;
  std::string name;   // in its object; none in an array
  std::string json;   // a leaf's JSON text
  std::string text;   // a leaf's text in a TSV field: a string unquoted, null empty
  std::vector<DocumentPart> parts;
};
// Appends part as JSON: an object on one line, each item of an array on a
// line of its own, indented by indent blanks.
void appendJsonPart(std::string& out, const DocumentPart& part, int indent);
// Appends a row per leaf of part, its name prefix + the path.
void appendTsvPart(std::string& out, const DocumentPart& part, const std::string& prefix);

// Appends text as a JSON string: quoted and escaped, valid UTF-8 passed
// through, and each byte that begins no valid UTF-8 sequence as the escape
// of the lone surrogate U+DC00 plus its value, so that the string gives the
// bytes back (the way file names that are no UTF-8 are commonly decoded):
//   "Gr\xc3\xb6\xc3\x9fe" -> "\"Gr\xc3\xb6\xc3\x9fe\""   "bad\xff" -> "\"bad\\udcff\""
void appendJsonString(std::string& out, std::string_view text);
// A text as a field of the TSV document, one line of UTF-8 that gives the
// bytes back: a backslash doubled, a tab, line end and carriage return as
// \t, \n and \r, any other control byte and any byte that begins no valid
// UTF-8 sequence as \xHH:   "a<TAB>b" -> "a\tb"   "bad<FF>" -> "bad\xFF"
std::string tsvField(std::string_view text);
// The shortest decimal that reads back as the same Single: 2.5, 1e+30.
std::string shortestText(Single x);

}  // namespace korvanex
