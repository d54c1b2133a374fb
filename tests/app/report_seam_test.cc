// The run tells its report what it finds, and knows nothing else of it: a
// report that records what it is told sees a whole run as a list of
// events, and the steps it is handed are the run's keyboard polls.
#include <string>
#include <vector>

#include "app/report.h"
#include "app/run.h"
#include "app/run_end.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

std::vector<std::string>* recorded = nullptr;

class RecordingReport : public Report {
 public:
  void runBegins(Poll& step) override { note("begins", step); }
  void expectedTotal(Single n, Poll& step) override { note("expected " + text(n), step); }
  void noValues() override { recorded->push_back("no values"); }
  void valuesRead(Single n, Poll& step) override { note("values " + text(n), step); }
  void statistic(Statistic which, Single value, Poll& step) override {
    note("statistic " + std::to_string(static_cast<int>(which)) + " " + text(value), step);
  }
  void projectedTotal(Statistic, Single total) override {
    recorded->back() += " (" + text(total) + ")";
  }
  void sum(Single s, Poll& step) override { note("sum " + text(s), step); }
  void runFails(uint16_t error, const char*, unsigned) override {
    recorded->push_back("fails " + std::to_string(error));
  }
  void runBroken() override { recorded->push_back("broken"); }
  void keyAwaited() override { recorded->push_back("key awaited"); }
  void keyTaken() override { recorded->push_back("key taken"); }
  FileFault outputFault() const override { return FileFault::kNone; }

 private:
  static std::string text(Single x) {
    std::string t = std::to_string(x);
    t.erase(t.find_last_not_of('0') + 1);
    if (t.back() == '.') t.pop_back();
    return t;
  }
  // A step is the run's poll: calling it is what the run would do.
  static void note(const std::string& event, Poll& step) {
    recorded->push_back(event);
    step();
  }
};

std::unique_ptr<Report> makeRecording(const ReportSetup&) { return std::make_unique<RecordingReport>(); }

class ReportSeamTest : public FakePlatformTest {
 protected:
  ReportSeamTest() { recorded = &events; }
  ~ReportSeamTest() override { recorded = nullptr; }
  int runWithRecording() {
    run_.reset();
    run_ = std::make_unique<::korvanex::Run>(fake, makeRecording);
    return runEndsWith([this] { run().run(); });
  }
  std::vector<std::string> events;
};

TEST_F(ReportSeamTest, AWholeRunIsToldToTheReportInItsOrder) {
  fake.files["/data/KORVANEX.DAT"] = "10\r\n";
  fake.files["/data/KORVANEX.WRT"] = "1\r\n2\r\n3\r\n4\r\n";
  EXPECT_EQ(runWithRecording(), 0);
  // Each statistic is followed by the projected total that the run
  // computed for it.
  const std::vector<std::string> want = {
      "begins",
      "expected 10",
      "values 4",
      "statistic 0 2.5 (25)",
      "statistic 1 1.92 (22)",
      "statistic 2 2.5 (25)",
      "statistic 3 2.5 (25)",
      "statistic 4 2.5 (25)",
      "statistic 5 2.5 (25)",
      "statistic 6 2.5 (25)",
      "statistic 7 2 (22)",
      "statistic 8 2.5 (25)",
      "statistic 9 3 (28)",
      "statistic 10 1.5 (19)",
      "statistic 11 3.5 (31)",
      "statistic 12 2.213364 (23)",
      "sum 10"};
  ASSERT_EQ(events.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(events[i], want[i]) << i;
  }
  // Nothing of the German report reaches the output, and the result files
  // are the run's, whatever the report.
  EXPECT_EQ(fake.stdoutBytes, "");
  EXPECT_EQ(fake.files.at("/data/KORVANEX.ARI"), "25\r\n");
}

TEST_F(ReportSeamTest, TheEndsAreToldToo) {
  fake.files["/data/KORVANEX.WRT"] = "";
  EXPECT_EQ(runWithRecording(), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"begins", "expected 0", "no values"}));

  events.clear();
  fake.files["/data/KORVANEX.WRT"] = "1E39\r\n";
  EXPECT_EQ(runWithRecording(), 6);
  EXPECT_EQ(events.back(), "fails 6");

  events.clear();
  fake.files["/data/KORVANEX.WRT"] = "1\r\n";
  fake.stdinConsole = fake.stdoutConsole = true;
  fake.keyTakes = 0;
  fake.keysAtTake[1].breakRequest = true;
  EXPECT_EQ(runWithRecording(), kExitBreak);
  EXPECT_EQ(events, (std::vector<std::string>{"begins", "broken", "key awaited", "key taken"}));
}

}  // namespace
}  // namespace korvanex
