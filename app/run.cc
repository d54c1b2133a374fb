#include "app/run.h"

#include "app/input_files.h"
#include "app/result_files.h"
#include "app/value_reading.h"
#include "files/channels.h"
#include "app/run_end.h"
#include "stats/geometric_mean.h"
#include "stats/medians.h"
#include "stats/plain_means.h"
#include "stats/trimmed_means.h"
#include "textout/printing.h"

namespace korvanex {
namespace {

constexpr const char* kBannerTitle = "Korvanex - Einen Mittelwert bestimmen.";
constexpr const char* kBannerNotice = "Geschrieben von den Korvanex-Entwicklern, Version ";
constexpr const char* kBannerDate = " vom 19. Juli 2007.";
constexpr const char* kBannerSeeAlso = "Siehe auch ";
constexpr const char* kBannerAddress = "https://korvanex.example/";

}  // namespace

void startRun(Platform& p) {
  setPlatform(&p);
  resetChannels();
  resetRunEnd();
  initPrinting();
}

void printBanner(RunState& s) {
  keyboardPoll();
  clearScreen();
  keyboardPoll();
  printTextLine(kBannerTitle);
  keyboardPoll();
  assignText(s.versionText, kVersion);
  keyboardPoll();
  printTextLine(joinText(joinText(kBannerNotice, s.versionText), kBannerDate));
  keyboardPoll();
  printTextLine(joinText(kBannerSeeAlso, kBannerAddress));
}

void runKorvanex(RunState& s) {
  printBanner(s);
  keyboardPoll();
  s.valueSum = 0;
  keyboardPoll();
  s.arithmeticMean = 0;
  keyboardPoll();
  s.geometricMean = 1;
  keyboardPoll();
  s.harmonicMean = 0;
  keyboardPoll();
  s.positiveMean = 0;
  keyboardPoll();
  s.trimmedMid = 0;

  readTotalsFile(s);
  checkValuesFile(s);
  countValueLines(s);
  readValues(s);
  computePlainMeans(s);
  sortValues(s);
  prepareWeights(s);
  computeTrimmedMeans(s);
  computeMedians(s);
  computeQuartiles(s);
  computeGeometricMean(s);
  printSumLine(s);
  adjustForMissingTotal(s);
  writeResultFiles(s);
  keyboardPoll();
  endRun();
}

}  // namespace korvanex
