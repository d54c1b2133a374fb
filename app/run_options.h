// What the command line chose for a run: where the values and the expected
// total come from, whether result files are written, how lines read
// otherwise than written are told, and what the report adds.
#pragma once

#include <string>
#include <vector>

#include "app/reading_findings.h"
#include "files/number_parsing.h"
#include "files/value_selection.h"
#include "stats/accurate_stats.h"
#include "textout/printing.h"

namespace korvanex {

struct RunOptions {
  // The values from this file (as the system spells it; "-" standard
  // input) instead of KORVANEX.WRT of the run's directory, named in
  // messages as valuesName.
  std::string valuesFile;
  std::string valuesName;
  std::string total;        // the expected total, digits; empty: KORVANEX.DAT
  bool resultFiles = true;  // false: no result file, no input file created
  FindingsMode findings = FindingsMode::kSummary;
  DecimalComma comma = DecimalComma::kEndsNumber;  // --decimal-comma: kBetweenDigits
  // --field, --delimiter, --header, --skip-invalid: which part of the
  // file's lines the values are, and which lines are left out.
  ValueSelection selection;
  bool extra = false;  // --extra: the statistics of other tools in the report
  std::vector<Percentage> percentiles;  // --percentiles, in the report or the document
  bool plot = false;  // --plot: the values in bins after the report
  // --accurate: the values as binary64 numbers, as many as memory holds,
  // and every statistic of them in binary64.
  bool accurate = false;
  ConsoleChoice console;  // --encoding, --keep-screen or --clear-screen
  // --outliers: the values beyond the fences, each with its line, after
  // the report.
  bool outliers = false;
  // --compare: a second set of values from this file ("-" standard input),
  // read as the values are, named in messages as compareName; the means
  // compared at the confidence level (--confidence, 80 to 99.9), by
  // Welch's test and with --pooled also by Student's.
  std::string compareFile;
  std::string compareName;
  Percentage confidence{"95", 0, 95};
  bool pooled = false;
};

}  // namespace korvanex
