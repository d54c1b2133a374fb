// The lines that --outliers, --compare and the median absolute deviation of
// --extra add under a report, in the words of one table per language (code
// page 437 bytes): the German report takes kGermanComparisonWords, the
// English one kEnglishComparisonWords.
#pragma once

#include "app/report.h"
#include "stats/outliers.h"
#include "stats/poll.h"
#include "textout/printing.h"

namespace korvanex {

struct ComparisonWords {
  // --extra: the median absolute deviation.
  const char* madRaw;
  const char* madScaled;
  // --outliers: the counts, the fences, the mark of a far value and the
  // line of those the screen has no room for.
  const char* outliers;
  const char* far;
  const char* innerFences;
  const char* outerFences;
  const char* farMark;
  const char* moreOutliers;
  // --compare: the title before the level and after it, the heads of the
  // table, the tests, the degrees of freedom, the outcomes and the picture.
  const char* compareBefore;
  const char* compareAfter;
  const char* heads[6];
  const char* welch;
  const char* pooledSd;
  const char* pooled;
  const char* degrees;
  const char* noDifference;  // the level follows
  const char* difference;    // the level follows
  const char* confidence;    // after the level: "% Konfidenz"
  const char* noSpread;
  const char* scaleFrom;  // the picture's title: the smallest value follows
  const char* scaleTo;    // the largest value follows
  const char* boxLegend;
};

inline constexpr ComparisonWords kGermanComparisonWords = {
    "Median der absoluten Abweichungen (MAD):",
    "MAD mal 1.4826 (sch\x84tzt die Standardabweichung):",
    "Ausrei\xE1""er (jenseits Q1 - 1.5 IQR, Q3 + 1.5 IQR):",
    "Davon weit (jenseits Q1 - 3 IQR, Q3 + 3 IQR):",
    "Innere Z\x84une:",
    "\x8E""u\xE1""ere Z\x84une:",
    "(weit)",
    "Weitere Ausrei\xE1""er (alle im Dokument von --format=json):",
    "Vergleich der Mittelwerte bei ",
    "% Konfidenz:",
    {"N", "Min", "Max", "Median", "Mittel", "Std.-Abw."},
    "Welch-Test:",
    "Gepoolte Standardabweichung:",
    "Student-Test (gepoolt):",
    "Freiheitsgrade =",
    "Kein Unterschied nachgewiesen bei ",
    "Unterschied (2 - 1) bei ",
    "% Konfidenz",
    "Keine Streuung in beiden Messreihen: kein Test m\x94glich.",
    "Beide Messreihen auf einer Skala von",
    "bis",
    "\xC3 Min  \xB4 Max  [ ] Quartile (interpoliert)  \xB3 Median  * Mittel",
};

inline constexpr ComparisonWords kEnglishComparisonWords = {
    "Median absolute deviation (MAD):",
    "MAD times 1.4826 (estimates the standard deviation):",
    "Outliers (beyond Q1 - 1.5 IQR, Q3 + 1.5 IQR):",
    "Of them far (beyond Q1 - 3 IQR, Q3 + 3 IQR):",
    "Inner fences:",
    "Outer fences:",
    "(far)",
    "More outliers (all in the document of --format=json):",
    "Comparison of the means at ",
    "% confidence:",
    {"N", "Min", "Max", "Median", "Mean", "Std. dev."},
    "Welch's test:",
    "Pooled standard deviation:",
    "Student's test (pooled):",
    "degrees of freedom =",
    "No difference proven at ",
    "Difference (2 - 1) at ",
    "% confidence",
    "No spread in either set of values: no test possible.",
    "Both sets of values on one scale from",
    "to",
    "\xC3 Min  \xB4 Max  [ ] Quartiles (interpolated)  \xB3 Median  * Mean",
};

// The two lines of the median absolute deviation, label and number.
void printMad(PrintTarget& target, TextStorage& texts, const Mad& mad,
              const ComparisonWords& words, Poll& step);
// The counts and fences of the outliers, then each outlier as
// "FILE:LINE: value" (and the far mark), at most room of them (at least
// one), and the count of the rest.
void printOutliers(PrintTarget& target, TextStorage& texts, const OutlierFindings& o,
                   int room, const ComparisonWords& words, Poll& step);
// The comparison: the title with the level, the two files, the table of
// both samples, and each test's line with its outcome; with plot, one box
// line per sample on a common scale.
void printComparison(PrintTarget& target, TextStorage& texts, const Comparison& c, bool plot,
                     const ComparisonWords& words, Poll& step);

}  // namespace korvanex
