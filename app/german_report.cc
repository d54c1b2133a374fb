// The report of the program's own: German lines on the console, the
// statistics labelled as the table of statistics has them, and the message
// line of an error in the words of the message table.
#include <array>
#include <memory>
#include <string>

#include "app/line_report.h"
#include "app/run_end.h"

namespace korvanex {
namespace {

constexpr char kModuleName[] = "KORVANEX";
constexpr uint16_t kStartupIds = 0x9800;
constexpr uint16_t kLineNumberIds = 0x9400;

// Writes the text of the error and, unless it is a start-up error, where it
// was found: "Überlauf in Zeile Keine Zeilennummer in Modul KORVANEX an
// Adresse 28FC:00C7".
void writeGermanMessageLine(Console& console, const RunError& e, const char* file,
                            unsigned line) {
  console.writeRaw(errorText(messageIdOf(e.error)));
  if (e.error < kStartupIds) {
    if (e.error < kLineNumberIds) {
      console.writeRaw(errorText(0x8008));
      console.writeRaw(errorText(0x800A));
      console.writeRaw(errorText(0x9400));
    }
    console.writeRaw(errorText(0x800B));
    console.writeRaw(kModuleName);
    console.writeRaw(errorText(0x800C));
    char location[10];
    formatLocation(file, line, location);
    console.writeRaw(location);
  }
}

constexpr ReportWords kGerman = {
    .title = "Korvanex - Einen Mittelwert bestimmen.",
    .notice = "Geschrieben von den Korvanex-Entwicklern, Version ",
    .date = " vom 19. Juli 2007.",
    .seeAlso = "Siehe auch ",
    .address = "https://korvanex.example/",
    .expectedTotal = "Gesamtwerte:",
    .noValues = "Keine Werte vorhanden.",
    .valuesRead = "Messwerte:",
    .statistics = [] {
      std::array<const char*, kStatisticCount> labels{};
      for (size_t i = 0; i < kStatisticCount; ++i) labels[i] = statistics[i].label;
      return labels;
    }(),
    .sum = "Normale Summe:",
    .smallest = "Kleinster Wert:",
    .largest = "Gr\x94\xE1ter Wert:",
    .range = "Spannweite:",
    .populationSd = "Standardabweichung:",
    .sampleSd = "Stichproben-Standardabweichung:",
    .standardError = "Standardfehler des Mittels:",
    .interpolatedMedian = "Median (interpoliert):",
    .interpolatedFirstQuartile = "1. Quartil (interpoliert):",
    .interpolatedThirdQuartile = "3. Quartil (interpoliert):",
    .percentile = "Perzentil ",
    .picture = {.noSpread = "Keine Streuung, alle Werte gleich:",
                .title = "H\x84ufigkeiten (Klasse ab, Anzahl):",
                .firstQuartile = "1. Quartil",
                .thirdQuartile = "3. Quartil",
                .mean = "Mittel",
                .median = "Median",
                .covered = " (verdeckt)"},
    .comparison = kGermanComparisonWords,
    .writeMessageLine = writeGermanMessageLine,
    .breakText = [] { return errorText(kMessageBreak); },
    .keyPrompt = [] { return errorText(kMessageKeyPrompt); },
};

}  // namespace

std::unique_ptr<Report> makeGermanReport(const ReportSetup& setup) {
  return makeLineReport(setup, kGerman);
}

}  // namespace korvanex
