// The report of -q: nothing on standard output. Standard error and the
// result files are the run's and stay as they are.
#include <memory>

#include "app/report.h"

namespace korvanex {
namespace {

class QuietReport : public Report {
 public:
  void runBegins(Poll&) override {}
  void expectedTotal(Single, Poll&) override {}
  void noValues() override {}
  void valuesRead(Single, Poll&) override {}
  void statistic(Statistic, Single, Poll&) override {}
  void projectedTotal(Statistic, Single) override {}
  void sum(Single, Poll&) override {}
  void runFails(const RunError&, const char*, unsigned) override {}
  void runBroken() override {}
  bool awaitsKey() const override { return false; }
  void keyAwaited() override {}
  void keyTaken() override {}
  FileFault outputFault() const override { return FileFault::kNone; }
};

}  // namespace

std::unique_ptr<Report> makeQuietReport(const ReportSetup&) {
  return std::make_unique<QuietReport>();
}

}  // namespace korvanex
