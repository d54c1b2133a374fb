#include "app/run.h"

#include <cstdlib>
#include <utility>

#include "app/document_report.h"
#include "app/german_report.h"
#include "app/input_files.h"
#include "app/quiet_report.h"
#include "app/result_files.h"
#include "app/run_end.h"
#include "app/statistics_report.h"
#include "app/value_reading.h"
#include "stats/fault.h"
#include "stats/geometric_mean.h"
#include "stats/level_sums.h"
#include "stats/sort.h"

namespace korvanex {

Run* Run::active_ = nullptr;

std::unique_ptr<Report> makeGermanReport(Run& run) {
  return std::make_unique<GermanReport>(run.console, run.texts, &run.state, run.options.extra,
                                        run.options.percentiles);
}

std::unique_ptr<Report> makeQuietReport(Run&) { return std::make_unique<QuietReport>(); }
std::unique_ptr<Report> makeJsonReport(Run& run) {
  return std::make_unique<DocumentReport>(run, DocumentFormat::kJson);
}
std::unique_ptr<Report> makeTsvReport(Run& run) {
  return std::make_unique<DocumentReport>(run, DocumentFormat::kTsv);
}

Run::Run(Platform& p, MakeReport make, RunOptions o)
    : platform(p), options(std::move(o)), console(p), channels(p), report_(make(*this)) {
  channels.setReadPoll(&keyboard);
  channels.setCreatesInputFiles(options.resultFiles);
  active_ = this;
  installRunEnd(&memoryReserve_);
}

Run::~Run() {
  if (active_ == this) {
    active_ = nullptr;
    setFaultHandler(nullptr);
  }
  std::free(memoryReserve_);
}

void Run::run() {
  RunState& s = state;
  report_->runBegins(keyboard);
  poll();
  s.valueSum = 0;
  poll();
  s.arithmeticSum = 0;
  poll();
  s.results.geometricMean = 1;
  poll();
  s.reciprocalSum = 0;
  poll();
  s.positiveSum = 0;
  poll();
  s.results.trimmedMid = 0;

  readTotalsFile(*this);
  checkValuesFile(*this);
  countValueLines(*this);
  LevelSumWorkers workers(s.valueCount, platform.processorsAvailable());
  readValues(*this);
  reportPlainMeans(*this);
  sortValues(s.values, s.valueCount, s.weights, keyboard);
  prepareWeights(s.weights, s.valueCount, keyboard);
  reportTrimmedMeans(*this, workers);
  reportMediansAndQuartiles(*this);
  binValues(*this);
  reportGeometricMean(*this);
  printSumLine(*this);
  reportDistribution(*this);
  adjustForMissingTotal(*this);
  writeResultFiles(*this);
  poll();
  end();
}

}  // namespace korvanex
