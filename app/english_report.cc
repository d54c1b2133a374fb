// The report in English (--lang=en): the lines of the German report in the
// same order, with English labels, and a message line that says the
// error's number, what it met and where. Every word of it stands in the
// table below; a new line of the report takes its label there.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/line_report.h"
#include "platform/charset.h"

namespace korvanex {
namespace {

// The numbered errors the program raises, in a few words each.
struct ErrorName {
  uint16_t error;
  const char* name;
};
constexpr ErrorName kErrorNames[] = {
    {5, "invalid argument"},
    {6, "overflow"},
    {7, "out of memory"},
    {9, "index out of range"},
    {11, "division by zero"},
    {13, "type mark that does not fit"},
    {14, "no room for a text"},
    {16, "too many texts at once"},
    {52, "bad file name or channel"},
    {53, "file not found"},
    {54, "wrong file mode"},
    {55, "file already open"},
    {57, "input/output error"},
    {61, "disk full"},
    {62, "input past the end of the file"},
    {64, "invalid file name"},
    {67, "too many open files"},
    {68, "device not available"},
    {70, "access denied"},
    {71, "drive not ready"},
    {72, "medium error"},
    {75, "path or file access error"},
    {76, "path not found"},
};

// "Error 6 (overflow) in KORVANEX.WRT, line 2: '1E39' is beyond the range
// of a single-precision number"; "Error 7 (out of memory)". The place in
// the source is left out: the words say what went wrong.
void writeEnglishMessageLine(Console& console, const RunError& e, const char*, unsigned) {
  std::string m = "Error";
  if (e.error >= 1 && e.error <= 255) {
    m += " " + std::to_string(e.error);
    for (const ErrorName& n : kErrorNames) {
      if (n.error == e.error) m += std::string(" (") + n.name + ")";
    }
  }
  if (!e.file.empty()) {
    m += " in " + quotedName(e.file);
    if (e.line > 0) m += ", line " + std::to_string(e.line);
  }
  if (const std::string words = e.words(); !words.empty()) m += ": " + words;
  // The name and the words are UTF-8; the console takes code page 437.
  console.writeRaw(cp437FromUtf8(m));
}

constexpr ReportWords kEnglish = {
    .title = "Korvanex - Determine a mean.",
    .notice = "Written by the Korvanex developers, version ",
    .date = " of 19 July 2007.",
    .seeAlso = "See also ",
    .address = "https://korvanex.example/",
    .expectedTotal = "Expected values:",
    .noValues = "No values.",
    .valuesRead = "Values read:",
    // In the order of Statistic.
    .statistics = {"Arithmetic mean:", "Harmonic mean:", "Mean of the positive values:",
                   "Smallest trimmed mean:", "Largest trimmed mean:", "Middle trimmed mean:",
                   "Geometric trimmed mean:", "Lower median:", "Median:", "Upper median:",
                   "First quartile:", "Third quartile:", "Geometric mean:"},
    .sum = "Sum:",
    .smallest = "Smallest value:",
    .largest = "Largest value:",
    .range = "Range:",
    .populationSd = "Standard deviation:",
    .sampleSd = "Sample standard deviation:",
    .standardError = "Standard error of the mean:",
    .interpolatedMedian = "Median (interpolated):",
    .interpolatedFirstQuartile = "First quartile (interpolated):",
    .interpolatedThirdQuartile = "Third quartile (interpolated):",
    .percentile = "Percentile ",
    .picture = {.noSpread = "No spread, all values equal:",
                .title = "Frequencies (class from, count):",
                .firstQuartile = "1st quartile",
                .thirdQuartile = "3rd quartile",
                .mean = "Mean",
                .median = "Median",
                .covered = " (hidden)"},
    .comparison = kEnglishComparisonWords,
    .writeMessageLine = writeEnglishMessageLine,
    .breakText = [] { return std::string_view("*Interrupted*"); },
    .keyPrompt = [] { return std::string_view("Press any key to continue"); },
};

// A statistic added to the table needs its English label here.
static_assert([] {
  for (const char* label : kEnglish.statistics) {
    if (label == nullptr) return false;
  }
  return true;
}());

}  // namespace

std::unique_ptr<Report> makeEnglishReport(const ReportSetup& setup) {
  return makeLineReport(setup, kEnglish);
}

}  // namespace korvanex
