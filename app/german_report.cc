#include "app/german_report.h"

#include <memory>
#include <string>

#include "app/comparison_lines.h"
#include "app/projected_total.h"
#include "app/run_end.h"
#include "textout/number_text.h"

namespace korvanex {
namespace {

constexpr const char* kBannerTitle = "Korvanex - Einen Mittelwert bestimmen.";
constexpr const char* kBannerNotice = "Geschrieben von den Korvanex-Entwicklern, Version ";
constexpr const char* kBannerDate = " vom 19. Juli 2007.";
constexpr const char* kBannerSeeAlso = "Siehe auch ";
constexpr const char* kBannerAddress = "https://korvanex.example/";

constexpr char kModuleName[] = "KORVANEX";
constexpr uint16_t kStartupIds = 0x9800;
constexpr uint16_t kLineNumberIds = 0x9400;

}  // namespace

std::unique_ptr<Report> makeGermanReport(const ReportSetup& setup) {
  return std::make_unique<GermanReport>(setup.console, setup.texts, setup.options.extra,
                                        setup.options.percentiles, setup.options.plot);
}

void GermanReport::runBegins(Poll& step) {
  step();
  console_.clearScreen();
  step();
  printTextLine(console_, kBannerTitle);
  step();
  std::string versionText;
  assignText(versionText, kVersion);
  step();
  printTextLine(console_,
                joinText(texts_, joinText(texts_, kBannerNotice, versionText), kBannerDate));
  step();
  printTextLine(console_, joinText(texts_, kBannerSeeAlso, kBannerAddress));
}

void GermanReport::plainLine(const char* label, Single number, Poll& step) {
  step();
  printText(console_, label);
  step();
  printNumberLine(console_, texts_, number);
}

void GermanReport::expectedTotal(Single expectedCount, Poll& step) {
  plainLine("Gesamtwerte:", expectedCount, step);
}

void GermanReport::noValues() { printTextLine(console_, "Keine Werte vorhanden."); }

void GermanReport::valuesRead(Single valueCount, Poll& step) {
  plainLine("Messwerte:", valueCount, step);
}

void GermanReport::statistic(Statistic which, Single value, Poll& step) {
  step();
  printText(console_, rowOf(which).label);
  step();
  printNumber(console_, texts_, value);
}

void GermanReport::projectedTotal(Statistic, Single total) {
  printTextLine(console_, joinText(texts_, joinText(texts_, "(", totalText(texts_, total)), ")"));
}

void GermanReport::sum(Single valueSum, Poll& step) {
  plainLine("Normale Summe:", valueSum, step);
  if (!othersKnown_) return;
  // The statistics of other tools, in binary64 from the values, each
  // rounded once by the rule of the number text.
  const AccurateStats& a = others_.stats;
  const auto line = [&](const char* label, double x) {
    step();
    printText(console_, label);
    step();
    printAccurateNumberLine(console_, texts_, x);
  };
  if (extra_) {
    line("Kleinster Wert:", a.min);
    line("Gr\x94\xE1ter Wert:", a.max);
    line("Spannweite:", a.range);
    line("Standardabweichung:", a.populationSd);
    if (a.sampleSd) line("Stichproben-Standardabweichung:", *a.sampleSd);
    if (a.standardError) line("Standardfehler des Mittels:", *a.standardError);
    line("Median (interpoliert):", a.median);
    line("1. Quartil (interpoliert):", a.firstQuartile);
    line("3. Quartil (interpoliert):", a.thirdQuartile);
    if (others_.mad) printMad(console_, texts_, *others_.mad, kGermanComparisonWords, step);
  }
  // "Perzentil 90:", "Perzentil 99.9:", the percentage in its digits.
  for (size_t i = 0; i < percentiles_.size(); ++i) {
    const std::string label = "Perzentil " + percentageText(percentiles_[i]) + ":";
    line(label.c_str(), others_.percentiles[i]);
  }
}

void GermanReport::distribution(const Histogram& bins, const Results& r, Poll& step) {
  drawDistribution(console_, texts_, bins, r, step);
}

void GermanReport::outliers(const OutlierFindings& o, Poll& step) {
  // The list fits a screen with the lines around it.
  printOutliers(console_, texts_, o, console_.windowLines() - 8, kGermanComparisonWords, step);
}

void GermanReport::comparison(const Comparison& c, Poll& step) {
  printComparison(console_, texts_, c, plot_, kGermanComparisonWords, step);
}

// A line end, the text of the error and, unless it is a start-up error,
// where it was found, then a line end.
void GermanReport::runFails(uint16_t error, const char* file, unsigned line) {
  ended_ = true;
  console_.writeRaw("\r\n");
  console_.writeRaw(errorText(messageIdOf(error)));
  if (error < kStartupIds) {
    if (error < kLineNumberIds) {
      console_.writeRaw(errorText(0x8008));
      console_.writeRaw(errorText(0x800A));
      console_.writeRaw(errorText(0x9400));
    }
    console_.writeRaw(errorText(0x800B));
    console_.writeRaw(kModuleName);
    console_.writeRaw(errorText(0x800C));
    char location[10];
    formatLocation(file, line, location);
    console_.writeRaw(location);
  }
  console_.writeRaw("\r\n");
}

void GermanReport::runBroken() {
  ended_ = true;
  console_.writeRaw(errorText(kMessageBreak));
}

void GermanReport::keyAwaited() {
  console_.writeRaw("\r\n");
  console_.writeRaw(errorText(kMessageKeyPrompt));
}

void GermanReport::keyTaken() { console_.writeRaw("\r\n"); }

}  // namespace korvanex
