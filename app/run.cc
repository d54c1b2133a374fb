#include "app/run.h"

#include "app/input_files.h"
#include "app/result_files.h"
#include "app/run_end.h"
#include "app/statistics_report.h"
#include "app/value_reading.h"
#include "files/channels.h"
#include "stats/geometric_mean.h"
#include "stats/level_sums.h"
#include "stats/sort.h"
#include "textout/printing.h"

namespace korvanex {
namespace {

constexpr const char* kBannerTitle = "Korvanex - Einen Mittelwert bestimmen.";
constexpr const char* kBannerNotice = "Geschrieben von den Korvanex-Entwicklern, Version ";
constexpr const char* kBannerDate = " vom 19. Juli 2007.";
constexpr const char* kBannerSeeAlso = "Siehe auch ";
constexpr const char* kBannerAddress = "https://korvanex.example/";

// Clears the screen and prints the three banner lines.
void printBanner() {
  keyboardPoll();
  clearScreen();
  keyboardPoll();
  printTextLine(kBannerTitle);
  keyboardPoll();
  std::string versionText;
  assignText(versionText, kVersion);
  keyboardPoll();
  printTextLine(joinText(joinText(kBannerNotice, versionText), kBannerDate));
  keyboardPoll();
  printTextLine(joinText(kBannerSeeAlso, kBannerAddress));
}

}  // namespace

void startRun(Platform& p) {
  setPlatform(&p);
  resetChannels();
  resetRunEnd();
  initPrinting();
}


void runKorvanex(RunState& s) {
  KeyboardPoll poll;
  printBanner();
  keyboardPoll();
  s.valueSum = 0;
  keyboardPoll();
  s.arithmeticSum = 0;
  keyboardPoll();
  s.results.geometricMean = 1;
  keyboardPoll();
  s.reciprocalSum = 0;
  keyboardPoll();
  s.positiveSum = 0;
  keyboardPoll();
  s.results.trimmedMid = 0;

  readTotalsFile(s);
  checkValuesFile(s);
  countValueLines(s);
  LevelSumWorkers workers(s.valueCount);
  readValues(s);
  reportPlainMeans(s);
  sortValues(s.values, s.valueCount, poll);
  prepareWeights(s.weights, s.valueCount, poll);
  reportTrimmedMeans(s, poll, workers);
  reportMediansAndQuartiles(s, poll);
  reportGeometricMean(s, poll);
  printSumLine(s);
  adjustForMissingTotal(s);
  writeResultFiles(s);
  keyboardPoll();
  endRun();
}

}  // namespace korvanex
