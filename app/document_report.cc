/*
 * Gathers what a run reports and writes it to standard output as one JSON or TSV document when the
 * run ends. Until then expectedTotal, valuesRead and statistic only store what they are told;
 * runEnds has json or tsv build the whole text, then writes and flushes it. Both formats draw on
 * the same members and helpers, so a change to a field usually concerns both. The outliers and the
 * comparison are built as a tree of parts, which appendJsonPart and appendTsvPart each walk in
 * their own layout. A statistic the run did not get to is null in JSON and empty in TSV.
 */
#include "app/document_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>

#include "app/input_files.h"
#include "app/result_files.h"
#include "app/run_end.h"
#include "app/value_reading.h"
#include "files/line_findings.h"
#include "platform/charset.h"
#include "textout/number_text.h"

namespace korvanex {
namespace {

// Only the JSON document carries this number; the TSV has no row for it.
constexpr int kSchemaVersion = 1;

// The row of the i-th statistic, and of its result file.
const StatisticRow& rowAt(size_t i) { return statistics[i]; }
const ResultFile& fileOf(size_t i) { return resultFileOf(statistics[i].which); }
// The line of the result file in the texts the run tells at its end.
const std::string& textOf(const RunEnd& end, const ResultFile& file) {
  // The index comes from the address, so file must refer to an element of resultFiles itself, not
  // to a copy. The texts must exist as well: callers first ask whether resultTexts is empty.
  return end.resultTexts[static_cast<size_t>(&file - resultFiles.data())];
}

// Indexed by the value of the line kind, so the order must be that of the enum; the assertion
// below checks only how many names there are. Both documents use these words.
constexpr const char* kKindNames[] = {"plain",        "empty",        "noDigits",
                                      "tooSmall",     "spacedDigits", "trailingText",
                                      "tooFewFields", "openQuote"};
static_assert(std::size(kKindNames) == kLineKinds);

// The message of a run that --strict ended at a line.
constexpr const char* kStrictMessage = "a line that is not one plain number ended the run (--strict)";

// A code page 437 text of the program's own in UTF-8.
std::string utf8Of(std::string_view cp437) {
  std::string out;
  for (char c : cp437) appendStreamed(out, static_cast<uint8_t>(c), Charset::kUtf8);
  return out;
}

// Whether bytes[i..] begins a valid UTF-8 sequence; its length, or 0.
size_t utf8Length(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = b(i);
  // The lead byte tells the length, E2 for example 3. Continuation bytes and C0 and C1, which
  // could only begin overlong forms, lie below C2; F5 and above would go past U+10FFFF.
  size_t n = c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
  // A sequence cut off by the end of the text is not valid. From here on n is at least 2 and the
  // bytes up to i + n - 1 can be read.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  }
  if (c == 0xE0 && b(i + 1) < 0xA0) return 0;  // overlong
  if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogates
  // F0 before a byte below 90 is an overlong form of a character that fits in three bytes; F4
  // before 90 or more lies past U+10FFFF.
  if (c == 0xF0 && b(i + 1) < 0x90) return 0;
  if (c == 0xF4 && b(i + 1) >= 0x90) return 0;
  return n;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const size_t n = utf8Length(text, i); n > 0) {
      out.append(text.substr(i, n));
      // The loop's own increment steps over the last byte of the sequence.
      i += n - 1;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\udc%02x", c);
      out += escaped;
    }
  }
  out += '"';
}

namespace {

// A binary64 result as JSON: its shortest decimal, null when there is none.
std::string jsonNumber(std::optional<double> x) {
  // JSON has no way to write NaN or an infinity, so they become null like a missing value.
  if (!x || std::isnan(*x) || std::isinf(*x)) return "null";
  char buf[40];
  const char* end = std::to_chars(buf, buf + sizeof buf, *x).ptr;
  // to_chars writes no terminating zero; the length comes from the end it returns.
  return std::string(buf, static_cast<size_t>(end - buf));
}

// The leaves and branches of a document part.
using Part = DocumentPart;
// A leaf holds its value twice, ready for JSON and ready for TSV, so the functions that walk the
// tree need not know its type.
Part leaf(std::string name, std::string json, std::string text) {
  return {Part::Kind::kLeaf, std::move(name), std::move(json), std::move(text), {}};
}
Part numberLeaf(std::string name, std::optional<double> x) {
  const std::string j = jsonNumber(x);
  // A missing number is null in JSON but an empty field in TSV.
  return leaf(std::move(name), j, j == "null" ? "" : j);
}
Part singleLeaf(std::string name, Single x) {
  const std::string j = shortestText(x);
  return leaf(std::move(name), j, j);
}
Part integerLeaf(std::string name, long x) {
  return leaf(std::move(name), std::to_string(x), std::to_string(x));
}
Part stringLeaf(std::string name, std::string_view x) {
  std::string j;
  appendJsonString(j, x);
  // The two formats escape differently, so each form is made from the raw text and not one from
  // the other.
  return leaf(std::move(name), j, tsvField(x));
}
Part booleanLeaf(std::string name, bool x) {
  return leaf(std::move(name), x ? "true" : "false", x ? "true" : "false");
}
Part branch(Part::Kind kind, std::string name, std::vector<Part> parts) {
  return {kind, std::move(name), "", "", std::move(parts)};
}

// --outliers: the quartiles, the fences and each value beyond them.
Part outliersPart(const OutlierFindings& o) {
  const Fences& f = o.fences;
  std::vector<Part> found;
  long far = 0;
  for (const OutlierFindings::Found& x : o.found) {
    far += x.far ? 1 : 0;
    // Elements of an array carry no name: appendJsonPart writes none for them, and appendTsvPart
    // puts their position in its place.
    found.push_back(branch(Part::Kind::kObject, "",
                           {stringLeaf("file", o.file), integerLeaf("line", x.line),
                            singleLeaf("value", x.value), booleanLeaf("far", x.far)}));
  }
  return branch(Part::Kind::kObject, "outliers",
                {stringLeaf("file", o.file), numberLeaf("firstQuartile", f.firstQuartile),
                 numberLeaf("thirdQuartile", f.thirdQuartile), numberLeaf("iqr", f.iqr),
                 numberLeaf("lowerInner", f.lowerInner), numberLeaf("upperInner", f.upperInner),
                 numberLeaf("lowerOuter", f.lowerOuter), numberLeaf("upperOuter", f.upperOuter),
                 integerLeaf("count", static_cast<long>(o.found.size())),
                 integerLeaf("far", far), branch(Part::Kind::kArray, "values", std::move(found))});
}

// --compare: both samples, Welch's test and, with --pooled, Student's.
Part comparisonPart(const Comparison& c) {
  std::vector<Part> samples;
  for (int i = 0; i < 2; ++i) {
    const SampleSummary& s = c.samples[i];
    samples.push_back(branch(
        Part::Kind::kObject, "",
        {stringLeaf("file", c.files[i]), integerLeaf("count", s.count), numberLeaf("min", s.min),
         numberLeaf("max", s.max), numberLeaf("firstQuartile", s.firstQuartile),
         numberLeaf("median", s.median), numberLeaf("thirdQuartile", s.thirdQuartile),
         numberLeaf("mean", s.mean), numberLeaf("sd", s.sd)}));
  }
  // Both tests get the same fields in the same order. A figure that is missing or not finite comes
  // out as null, while pooledSd is left out altogether when the test has none.
  const auto test = [](const char* name, const MeanDifference& d) {
    std::vector<Part> parts = {
        numberLeaf("difference", d.difference), numberLeaf("standardError", d.standardError),
        numberLeaf("degreesOfFreedom", d.degreesOfFreedom), numberLeaf("t", d.t),
        numberLeaf("p", d.p), numberLeaf("halfWidth", d.halfWidth), numberLeaf("lower", d.lower),
        numberLeaf("upper", d.upper), numberLeaf("percent", d.percent),
        numberLeaf("percentHalfWidth", d.percentHalfWidth), booleanLeaf("proven", d.proven)};
    if (d.pooledSd) parts.push_back(numberLeaf("pooledSd", d.pooledSd));
    return branch(Part::Kind::kObject, name, std::move(parts));
  };
  std::vector<Part> parts = {numberLeaf("confidence", c.confidence.value),
                             branch(Part::Kind::kArray, "samples", std::move(samples)),
                             test("welch", c.welch)};
  if (c.pooled) parts.push_back(test("pooled", *c.pooled));
  return branch(Part::Kind::kObject, "comparison", std::move(parts));
}

}  // namespace

// An object runs on in one line; an array puts each element on a line of its own, two columns
// deeper than indent. An object hands its indent on unchanged, so with indent 2 the elements of an
// array inside it are indented by 4 and the closing bracket by 2. The name of the part passed in
// is not written; that is left to the caller.
void appendJsonPart(std::string& out, const DocumentPart& part, int indent) {
  switch (part.kind) {
    case Part::Kind::kLeaf: out += part.json; return;
    case Part::Kind::kObject:
      out += '{';
      for (const Part& p : part.parts) {
        // The first element is known by its address, so p has to stay a reference; a copy would
        // get a comma before the first element too.
        if (&p != &part.parts.front()) out += ", ";
        appendJsonString(out, p.name);
        out += ": ";
        appendJsonPart(out, p, indent);
      }
      out += '}';
      return;
    case Part::Kind::kArray:
      out += '[';
      for (const Part& p : part.parts) {
        out += &p == &part.parts.front() ? "\n" : ",\n";
        out.append(static_cast<size_t>(indent) + 2, ' ');
        appendJsonPart(out, p, indent + 2);
      }
      // An empty array stays "[]", without a line break.
      if (!part.parts.empty()) out += "\n" + std::string(static_cast<size_t>(indent), ' ');
      out += ']';
      return;
  }
}

// Joins the names with dots on the way down, and each leaf becomes one row. Array elements are
// numbered from 1, so the line number of the second outlier is found under outliers.values.2.line.
// An array without elements gives no row.
void appendTsvPart(std::string& out, const DocumentPart& part, const std::string& prefix) {
  const std::string path = prefix + part.name;
  if (part.kind == Part::Kind::kLeaf) {
    // The text goes in as it stands, as stringLeaf has already escaped it; a raw tab would shift
    // the fields. Path, value and four empty fields match the six columns of the heading.
    out += path + "\t" + part.text + "\t\t\t\t\n";
    return;
  }
  for (size_t i = 0; i < part.parts.size(); ++i) {
    const Part& p = part.parts[i];
    if (part.kind == Part::Kind::kArray) {
      // The part is const, so a copy, with all the parts below it, takes the number as its name.
      Part named = p;
      named.name = std::to_string(i + 1);
      appendTsvPart(out, named, path + ".");
    } else {
      appendTsvPart(out, p, path + ".");
    }
  }
}

std::unique_ptr<Report> makeJsonReport(const ReportSetup& setup) {
  return std::make_unique<DocumentReport>(setup, DocumentFormat::kJson);
}
std::unique_ptr<Report> makeTsvReport(const ReportSetup& setup) {
  return std::make_unique<DocumentReport>(setup, DocumentFormat::kTsv);
}

// The shortest decimal that reads back as the same Single. Converted to double first, the same
// value could show further digits that say nothing about it.
std::string shortestText(Single x) {
  char buf[32];
  const char* end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  return std::string(buf, static_cast<size_t>(end - buf));
}

void DocumentReport::expectedTotal(Single expectedCount, Poll&) {
  // An expected count of 0 stands for none: expected_ stays empty, and the document has null or an
  // empty field.
  if (expectedCount != 0) expected_ = expectedCount;
}

// Marks the counts and the sum in the run state as usable; countsOf, json and tsv look at this
// flag before they take them.
void DocumentReport::valuesRead(Single, Poll&) { valuesKnown_ = true; }

void DocumentReport::statistic(Statistic which, Single value, Poll&) {
  // Stored under the value of the enum but read back by index beside rowAt(i), so the statistics
  // table must keep its rows in the order of the enum.
  statistics_[static_cast<size_t>(which)] = {true, value};
}

std::string DocumentReport::valueText(double x) const {
  // Without binary64_ the value is narrowed to Single first, so the document shows the digits of
  // the Single and not those of the wider number that carried it here.
  return binary64_ ? jsonNumber(x) : shortestText(static_cast<Single>(x));
}

std::string DocumentReport::numberText(double x) const {
  // The same number as the report's number printing writes it, for the text field beside
  // valueText's; this form is not meant as a JSON number and is quoted there.
  return binary64_ ? trimmedAccurateNumberText(x) : trimmedNumberText(texts_, static_cast<Single>(x));
}

Binary64Counts DocumentReport::countsOf(const RunState& s) const {
  // Binary64 counts stand as they are. Otherwise the counts of the run state are taken only after
  // valuesRead; before that all three are 0.
  if (binary64_) return counts64_;
  if (!valuesKnown_) return {};
  return {static_cast<uint64_t>(s.valueCount), static_cast<uint64_t>(s.nonZeroCount),
          static_cast<uint64_t>(s.positiveCount)};
}

void DocumentReport::runEnds(const RunEnd& end) {
  // The document is complete in memory before its first byte is written, so building it and
  // writing it never mix.
  const std::string document = format_ == DocumentFormat::kJson ? json(end) : tsv(end);
  FileError e = platform_.writeStdout(reinterpret_cast<const uint8_t*>(document.data()),
                                      document.size());
  // Flushed only after a good write, so that e keeps the first failure. outputFault_ holds the
  // result beyond this call.
  if (!e) e = platform_.flushStdout();
  outputFault_ = e.fault;
}

long DocumentReport::linesOf(const RunState& s, long values) const {
  // Without a selection the number of values also serves as the number of lines. With one the two
  // can differ, so the selection's own count of lines read is told.
  return options_.selection.selects() ? s.selected.linesRead : values;
}

// The qualifier is needed: inside the class the bare name would find this member, which takes no
// argument, and hide the function that does.
std::string DocumentReport::valuesFileName() const { return korvanex::valuesFileName(options_); }

std::optional<double> DocumentReport::accurateOf(size_t i) const {
  // There is no figure while the binary64 results are not known, nor for a row without a function
  // to fetch one.
  if (!accurateKnown_ || rowAt(i).accurate == nullptr) return std::nullopt;
  return rowAt(i).accurate(accurate_);
}

std::string DocumentReport::json(const RunEnd& end) const {
  const RunState& s = end.state;
  const int status = end.status;
  const Binary64Counts counts = countsOf(s);
  // The projected totals are those of the result files: known once the run
  // has gone through.
  const bool finished = !end.resultTexts.empty();
  std::string j = "{\n  \"schemaVersion\": " + std::to_string(kSchemaVersion) +
                  ",\n  \"program\": {\"name\": \"korvanex\", \"version\": \"" + kVersion +
                  "\"},\n" + (binary64_ ? "  \"accurate\": true,\n" : "") +
                  "  \"inputs\": {\n    \"values\": {\"file\": ";
  appendJsonString(j, valuesFileName());
  // noValues_ counts as knowing too: the counts are then told as 0, while a run that ended before
  // either flag was set names only the file.
  if (valuesKnown_ || noValues_) {
    const long n = static_cast<long>(counts.values);
    const long nonZero = static_cast<long>(counts.nonZero);
    const long positive = static_cast<long>(counts.positive);
    // Zeros and negatives follow from the three counts: 10 values, 8 of them not zero and 5
    // positive, make 2 zeros and 3 negatives.
    j += ", \"lines\": " + std::to_string(linesOf(s, n)) + ", \"values\": " + std::to_string(n) +
         ", \"zeros\": " + std::to_string(n - nonZero) + ", \"negative\": " +
         std::to_string(nonZero - positive) + ", \"positive\": " + std::to_string(positive);
    if (options_.selection.selects()) j += ", \"leftOut\": " + std::to_string(s.selected.leftOut);
  }
  j += "},\n    \"expectedTotal\": ";
  if (expected_) {
    // --accurate: as read, as its projected totals take it.
    j += "{\"value\": " + (binary64_ ? jsonNumber(s.expectedCountRead) : shortestText(*expected_)) +
         ", \"from\": ";
    // The option is named as the source when it was given a value, otherwise the totals file.
    appendJsonString(j, options_.total.empty() ? kTotalsFile : "--total");
    j += "}";
  } else {
    j += "null";
  }
  j += ",\n    \"findings\": [";
  bool first = true;
  for (const ReadingFindings::Found& f : end.findings.found()) {
    j += first ? "\n      {\"file\": " : ",\n      {\"file\": ";
    first = false;
    appendJsonString(j, f.file);
    j += ", \"kind\": \"";
    j += kKindNames[static_cast<size_t>(f.kind)];
    j += "\", \"count\": " + std::to_string(f.count) + ", \"firstLine\": " +
         std::to_string(f.firstLine) + (f.leftOut ? ", \"leftOut\": true}" : "}");
  }
  // If first is still true nothing was listed, and the bracket closes right behind its opening
  // instead of on a line of its own.
  j += first ? "]\n  },\n  \"statistics\": {" : "\n    ]\n  },\n  \"statistics\": {";
  for (size_t i = 0; i < statistics_.size(); ++i) {
    const Shown& st = statistics_[i];
    j += i == 0 ? "\n    \"" : ",\n    \"";
    j += rowAt(i).name;
    j += "\": {\"value\": ";
    if (st.shown) {
      j += valueText(st.value) + ", \"text\": ";
      appendJsonString(j, numberText(st.value));
    } else {
      j += "null, \"text\": null";
    }
    j += ", \"projectedTotal\": ";
    if (finished) {
      const std::string& total = textOf(end, fileOf(i));
      // The line of the result file goes in twice, first bare and then quoted, so it has to be a
      // valid JSON number as it stands.
      j += total + ", \"projectedTotalText\": ";
      appendJsonString(j, total);
    } else {
      j += "null, \"projectedTotalText\": null";
    }
    // The key appears only for rows that have a function for it. It is null when the statistic was
    // not shown, even if the binary64 figure is known.
    if (rowAt(i).accurate != nullptr) {
      j += ", \"accurate\": " + jsonNumber(st.shown ? accurateOf(i) : std::nullopt);
    }
    j += ", \"resultFile\": \"";
    j += fileOf(i).name;
    j += "\"}";
  }
  // The sum and the count: the report's number and text, and the line of
  // the result file once the run has gone through (its files are empty
  // when there were no values).
  const bool counted = valuesKnown_ || noValues_;
  // The sum and the count share this form, which has the result file's line where the statistics
  // have a projected total. The flag accurate is set for the sum alone, as the count has no second
  // figure.
  const auto plain = [&](double value, const ResultFile& file, bool accurate) {
    j += "{\"value\": ";
    if (counted) {
      j += valueText(value) + ", \"text\": ";
      appendJsonString(j, numberText(value));
    } else {
      j += "null, \"text\": null";
    }
    if (accurate) {
      j += ", \"accurate\": " +
           jsonNumber(counted ? std::optional<double>(accurate_.stats.sum) : std::nullopt);
    }
    j += ", \"resultFileText\": ";
    if (finished) {
      appendJsonString(j, textOf(end, file));
    } else {
      j += "null";
    }
    j += ", \"resultFile\": \"";
    j += file.name;
    j += "\"}";
  };
  j += ",\n    \"sum\": ";
  // The run state's sum is read only after valuesRead. The 0 that stands in for it is written only
  // if noValues_ is set; otherwise plain writes null.
  plain(binary64_ ? sum64_ : valuesKnown_ ? s.arithmeticSum : 0, kSumFile, true);
  j += ",\n    \"count\": ";
  plain(static_cast<double>(counts.values), kCountFile, false);
  j += "\n  },\n  \"others\": ";
  // The statistics that other tools show, in binary64 from the values.
  if (counts.values > 0) {
    // Taken from accurate_ whether or not binary64_ is set, so these figures are in binary64 even
    // beside statistics in Single. Without values the whole object is null.
    const AccurateStats& a = accurate_.stats;
    j += "{\"min\": " + jsonNumber(a.min) + ", \"max\": " + jsonNumber(a.max) +
         ", \"range\": " + jsonNumber(a.range) + ", \"populationSd\": " +
         jsonNumber(a.populationSd) + ", \"sampleSd\": " + jsonNumber(a.sampleSd) +
         ", \"standardError\": " + jsonNumber(a.standardError) + ", \"median\": " +
         jsonNumber(a.median) + ", \"firstQuartile\": " + jsonNumber(a.firstQuartile) +
         ", \"thirdQuartile\": " + jsonNumber(a.thirdQuartile) + ", \"madRaw\": " +
         jsonNumber(accurate_.mad ? std::optional<double>(accurate_.mad->raw) : std::nullopt) +
         ", \"madScaled\": " +
         jsonNumber(accurate_.mad ? std::optional<double>(accurate_.mad->scaled) : std::nullopt) +
         ", \"percentiles\": [";
    const std::vector<double>& ps = accurate_.percentiles;
    for (size_t i = 0; i < ps.size(); ++i) {
      j += i == 0 ? "{\"p\": " : ", {\"p\": ";
      // Results and options go by the same index, so accurate_.percentiles must keep the order in
      // which the options list them.
      j += jsonNumber(options_.percentiles[i].value) + ", \"value\": " + jsonNumber(ps[i]) + "}";
    }
    j += "]}";
  } else {
    j += "null";
  }
  if (!bins_.counts.empty()) {
    // --plot: each bin's bounds and count; the last one holds max.
    j += ",\n  \"plot\": {\"bins\": [";
    for (size_t i = 0; i < bins_.counts.size(); ++i) {
      // A bin ends where the next one begins: lower bounds 0 and 10 with a max of 20 give the bins
      // 0 to 10 and 10 to 20.
      const Single upper = i + 1 < bins_.counts.size() ? bins_.lower[i + 1] : bins_.max;
      j += i == 0 ? "\n    " : ",\n    ";
      j += "{\"lower\": " + shortestText(bins_.lower[i]) + ", \"upper\": " + shortestText(upper) +
           ", \"count\": " + std::to_string(bins_.counts[i]) + "}";
    }
    j += "\n  ]}";
  }
  for (const std::optional<Part>& part :
       {outliers_ ? std::optional<Part>(outliersPart(*outliers_)) : std::nullopt,
        comparison_ ? std::optional<Part>(comparisonPart(*comparison_)) : std::nullopt}) {
    // A part that was not made leaves its key out of the document instead of writing null.
    if (!part) continue;
    j += ",\n  ";
    appendJsonString(j, part->name);
    j += ": ";
    appendJsonPart(j, *part, 2);
  }
  j += ",\n  \"status\": " + std::to_string(status) +
       ",\n  \"error\": ";
  const RunError& e = end.error;
  if (const std::optional<ReadingFindings::Stop>& stop = end.findings.stop()) {
    // --strict: the line that ended the run.
    j += "{\"number\": null, \"message\": ";
    appendJsonString(j, kStrictMessage);
    j += ", \"reason\": ";
    appendJsonString(j, describeLineKind(stop->kind, options_.accurate));
    j += ", \"file\": ";
    appendJsonString(j, stop->file);
    j += ", \"line\": " + std::to_string(stop->line) + ", \"kind\": \"";
    j += kKindNames[static_cast<size_t>(stop->kind)];
    j += "\", \"text\": ";
    appendJsonString(j, stop->text);
    j += "}";
  } else if (e.error == 0 || e.error >= 0x8000) {
    // Without an error number to tell, the status decides: an interrupted run still gets a
    // message, and the rest have null as their error.
    j += status == kExitBreak ? "{\"number\": null, \"message\": \"*Unterbrochen*\"}" : "null";
  } else {
    j += "{\"number\": " + std::to_string(e.error) + ", \"message\": ";
    appendJsonString(j, utf8Of(errorText(messageIdOf(e.error))));
    j += ", \"reason\": ";
    if (e.reason.empty()) {
      j += "null";
    } else {
      appendJsonString(j, e.words());
    }
    j += ", \"file\": ";
    if (e.file.empty()) {
      j += "null";
    } else {
      appendJsonString(j, e.file);
    }
    // Line numbers count from 1 here, so 0 means that the error belongs to no line.
    j += ", \"line\": " + (e.line > 0 ? std::to_string(e.line) : std::string("null")) + "}";
  }
  j += "\n}\n";
  return j;
}

std::string DocumentReport::tsv(const RunEnd& end) const {
  const RunState& s = end.state;
  const Binary64Counts counts = countsOf(s);
  // The columns of the JSON document's statistics; accurate last, empty
  // where the JSON document has none or null.
  std::string t = "statistic\tvalue\ttext\tprojectedTotal\tresultFile\taccurate\n";
  for (size_t i = 0; i < statistics_.size(); ++i) {
    const Shown& st = statistics_[i];
    t += rowAt(i).name;
    t += '\t';
    // A statistic that was not shown still needs the tab between its empty value and its empty
    // text, or the later fields would move one column to the left.
    t += st.shown ? valueText(st.value) + "\t" + numberText(st.value) : "\t";
    t += '\t';
    // The field stays empty unless the run has gone through, as textOf may not be asked before.
    if (!end.resultTexts.empty()) t += textOf(end, fileOf(i));
    t += '\t';
    t += fileOf(i).name;
    t += '\t';
    if (const std::optional<double> a = st.shown ? accurateOf(i) : std::nullopt) {
      t += jsonNumber(a);
    }
    t += '\n';
  }
  // The sum and the count with the report's text, as in the JSON document.
  const bool counted = valuesKnown_ || noValues_;
  // Writes five of the six fields, with the projected total empty, and leaves the row open behind
  // the last tab. The caller adds the accurate figure, if there is one, and the line end.
  const auto plain = [&](const char* name, double value, const ResultFile& file) {
    t += name;
    t += '\t';
    if (counted) t += valueText(value) + "\t" + numberText(value);
    else t += '\t';
    t += "\t\t";
    t += file.name;
    t += '\t';
  };
  plain("sum", binary64_ ? sum64_ : valuesKnown_ ? s.arithmeticSum : 0, kSumFile);
  // Follows the same condition as the value, so the row of a sum that is not known stays empty in
  // both places.
  if (counted) t += jsonNumber(accurate_.stats.sum);
  t += '\n';
  plain("count", static_cast<double>(counts.values), kCountFile);
  t += '\n';
  // The statistics of other tools, as in the JSON document's others: a
  // value in binary64 and nothing else.
  if (counts.values > 0) {
    const AccurateStats& a = accurate_.stats;
    // These rows fill only name and value; the four tabs keep the remaining columns in place.
    const auto row = [&](const std::string& name, std::optional<double> x) {
      t += "others." + name + "\t" + (x ? jsonNumber(x) : std::string()) + "\t\t\t\t\n";
    };
    row("min", a.min);
    row("max", a.max);
    row("range", a.range);
    row("populationSd", a.populationSd);
    row("sampleSd", a.sampleSd);
    row("standardError", a.standardError);
    row("median", a.median);
    row("firstQuartile", a.firstQuartile);
    row("thirdQuartile", a.thirdQuartile);
    row("madRaw", accurate_.mad ? std::optional<double>(accurate_.mad->raw) : std::nullopt);
    row("madScaled", accurate_.mad ? std::optional<double>(accurate_.mad->scaled) : std::nullopt);
    for (size_t i = 0; i < accurate_.percentiles.size(); ++i) {
      // The percentile asked for becomes part of the name, so 95 gives the row
      // others.percentile95.
      row("percentile" + jsonNumber(options_.percentiles[i].value), accurate_.percentiles[i]);
    }
  }
  // With an empty prefix the paths begin with the part's own name, as in outliers.iqr or
  // comparison.welch.t.
  if (outliers_) appendTsvPart(t, outliersPart(*outliers_), "");
  if (comparison_) appendTsvPart(t, comparisonPart(*comparison_), "");
  appendTsvEnd(t, end);
  return t;
}

// Makes text fit one field of one row. The backslash is doubled so that an escaped tab cannot be
// taken for a backslash and a t in the text itself. Valid UTF-8 stays as it is; other control
// characters, 7F and stray bytes become \x and two hex digits, so 01 gives \x01.
std::string tsvField(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (const size_t n = c >= 0x80 ? utf8Length(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n - 1;
    } else {
      // Backslash, x, two digits and the terminating zero fill the five bytes exactly.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

// Adds what the JSON document has outside its statistics, as rows with dotted names that follow
// its nesting: the inputs, the findings, the status and the error.
void DocumentReport::appendTsvEnd(std::string& t, const RunEnd& end) const {
  const RunState& s = end.state;
  const int status = end.status;
  // The value is not escaped here, so file names and texts of input lines have to go through
  // tsvField at the call; numbers and the names of the kinds need no escaping.
  const auto row = [&](const std::string& name, const std::string& value) {
    t += name + "\t" + value + "\t\t\t\t\n";
  };
  if (binary64_) row("accurate", "true");
  row("inputs.values.file", tsvField(valuesFileName()));
  if (valuesKnown_ || noValues_) {
    const Binary64Counts counts = countsOf(s);
    const long n = static_cast<long>(counts.values);
    const long nonZero = static_cast<long>(counts.nonZero);
    const long positive = static_cast<long>(counts.positive);
    row("inputs.values.lines", std::to_string(linesOf(s, n)));
    row("inputs.values.values", std::to_string(n));
    row("inputs.values.zeros", std::to_string(n - nonZero));
    row("inputs.values.negative", std::to_string(nonZero - positive));
    row("inputs.values.positive", std::to_string(positive));
    if (options_.selection.selects()) {
      row("inputs.values.leftOut", std::to_string(s.selected.leftOut));
    }
  }
  // This row and the next are written even without an expected total, then with an empty value.
  row("inputs.expectedTotal.value",
      !expected_ ? "" : binary64_ ? jsonNumber(s.expectedCountRead) : shortestText(*expected_));
  row("inputs.expectedTotal.from",
      expected_ ? (options_.total.empty() ? kTotalsFile : "--total") : "");
  size_t i = 0;
  for (const ReadingFindings::Found& f : end.findings.found()) {
    // Numbered from 1 like the elements of an array in appendTsvPart, so the rows of one finding
    // share a prefix such as inputs.findings.1.
    const std::string name = "inputs.findings." + std::to_string(++i) + ".";
    row(name + "file", tsvField(f.file));
    row(name + "kind", kKindNames[static_cast<size_t>(f.kind)]);
    row(name + "count", std::to_string(f.count));
    row(name + "firstLine", std::to_string(f.firstLine));
    if (f.leftOut) row(name + "leftOut", "true");
  }
  row("status", std::to_string(status));
  const RunError& e = end.error;
  // The cases come in the same order as in json and must stay so for both documents to tell the
  // same error. A run without one ends with its status row and has no error rows.
  if (const std::optional<ReadingFindings::Stop>& stop = end.findings.stop()) {
    row("error.number", "");
    row("error.message", kStrictMessage);
    row("error.reason", std::string(describeLineKind(stop->kind, options_.accurate)));
    row("error.file", tsvField(stop->file));
    row("error.line", std::to_string(stop->line));
    row("error.kind", kKindNames[static_cast<size_t>(stop->kind)]);
    row("error.text", tsvField(stop->text));
  } else if (e.error == 0 || e.error >= 0x8000) {
    if (status == kExitBreak) {
      row("error.number", "");
      row("error.message", "*Unterbrochen*");
    }
  } else {
    row("error.number", std::to_string(e.error));
    row("error.message", tsvField(utf8Of(errorText(messageIdOf(e.error)))));
    row("error.reason", tsvField(e.words()));
    row("error.file", tsvField(e.file));
    // A missing line number leaves the field empty where the JSON document has null.
    row("error.line", e.line > 0 ? std::to_string(e.line) : "");
  }
}

}  // namespace korvanex
