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
  void runFails(const RunError& error, const char*, unsigned) override {
    recorded->push_back("fails " + std::to_string(error.error));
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

// A report that asks for what the run computes only on demand: the
// accurate statistics and the lines of the result files.
class AskingReport : public RecordingReport {
 public:
  bool wantsAccurate() const override { return true; }
  void accurateStatistics(const AccurateStatistics& a) override {
    recorded->push_back("accurate sum " + std::to_string(a.stats.sum) +
                        (a.trimmed ? " trimmed" : " untrimmed"));
  }
  bool wantsResultTexts() const override { return true; }
  void runEnds(const RunEnd& end) override {
    std::string e = "ends " + std::to_string(end.status) + " error " +
                    std::to_string(end.error.error) + " files";
    for (const std::string& line : end.resultTexts) e += " [" + line + "]";
    recorded->push_back(e);
  }
};

std::unique_ptr<Report> makeAsking(const ReportSetup&) { return std::make_unique<AskingReport>(); }

// A report told the outliers and the comparison of --outliers and --compare.
class FurtherReport : public RecordingReport {
 public:
  void outliers(const OutlierFindings& o, Poll& step) override {
    std::string e = "outliers in " + o.file;
    for (const OutlierFindings::Found& f : o.found) {
      e += " " + std::to_string(f.line) + ":" + std::to_string(static_cast<int>(f.value)) +
           (f.far ? " far" : "");
    }
    recorded->push_back(e);
    step();
  }
  void comparison(const Comparison& c, Poll& step) override {
    recorded->push_back("comparison " + c.files[0] + " " + std::to_string(c.samples[0].count) +
                        " " + c.files[1] + " " + std::to_string(c.samples[1].count) +
                        (c.pooled ? " pooled" : "") + (c.welch.proven ? " proven" : ""));
    step();
  }
};

std::unique_ptr<Report> makeFurther(const ReportSetup&) { return std::make_unique<FurtherReport>(); }

// A named default, not a temporary: GCC 12 for arm64 takes a temporary's
// strings, once moved from, for uninitialized (-Wmaybe-uninitialized).
const RunOptions kNoOptions;

class ReportSeamTest : public FakePlatformTest {
 protected:
  ReportSeamTest() { recorded = &events; }
  ~ReportSeamTest() override { recorded = nullptr; }
  int runWithRecording(MakeReport make = makeRecording, const RunOptions& options = kNoOptions) {
    run_.reset();
    run_ = std::make_unique<::korvanex::Run>(fake, make, options);
    return runEndsWith([this] { run().run(); });
  }
  // The events from the first that begins with prefix on.
  std::vector<std::string> eventsFrom(const std::string& prefix) const {
    for (size_t i = 0; i < events.size(); ++i) {
      if (events[i].rfind(prefix, 0) == 0) return {events.begin() + i, events.end()};
    }
    return {};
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

// The accurate statistics are taken once, of the sorted values with the
// trimmed means' levels known: after the plain means, before the trimmed
// means are told. The end carries the result files' lines in their order.
TEST_F(ReportSeamTest, AReportThatAsksIsToldTheAccurateStatisticsAndTheResultLines) {
  fake.files["/data/KORVANEX.DAT"] = "10\r\n";
  fake.files["/data/KORVANEX.WRT"] = "1\r\n2\r\n3\r\n4\r\n";
  EXPECT_EQ(runWithRecording(makeAsking), 0);
  const std::vector<std::string> from = eventsFrom("statistic 2");
  ASSERT_GE(from.size(), 3u);
  EXPECT_EQ(from[1], "accurate sum 10.000000 trimmed");
  EXPECT_EQ(from[2].rfind("statistic 3", 0), 0u) << from[2];
  EXPECT_EQ(events.back(),
            "ends 0 error 0 files [25] [23] [22] [22] [28] [19] [25] [31] [25] [25] [25] [25] "
            "[25] [ 4 ] [ 10 ]");
  int accurate = 0;
  for (const std::string& e : events) accurate += e.rfind("accurate", 0) == 0;
  EXPECT_EQ(accurate, 1);
}

// A run that ends after the values are read but before the sort tells
// them at its end, untrimmed; one that ends earlier has none, and a run
// that fails or has no values has no result lines.
TEST_F(ReportSeamTest, TheAccurateStatisticsOfARunThatEndsEarlyComeAtItsEnd) {
  struct Case {
    const char* totals;
    const char* values;
    int status;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      // The arithmetic mean's projected total is beyond the range.
      {"3E38\r\n", "2\r\n2\r\n", 6,
       {"fails 6", "accurate sum 4.000000 untrimmed", "ends 6 error 6 files"}},
      // A value beyond the range: nothing read, nothing accurate.
      {"", "1\r\n1E39\r\n", 6, {"fails 6", "ends 6 error 6 files"}},
      // No values: the run goes through without result lines.
      {"", "", 0, {"no values", "ends 0 error 0 files"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    events.clear();
    fake.files["/data/KORVANEX.DAT"] = c.totals;
    fake.files["/data/KORVANEX.WRT"] = c.values;
    EXPECT_EQ(runWithRecording(makeAsking), c.status);
    ASSERT_GE(events.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(events.end() - static_cast<long>(c.tail.size()), events.end()),
              c.tail);
  }
}

// --outliers and --compare: told after the sum, the outliers with the
// lines of the file in its order (the sort comes between); the second set
// is read before the statistics, and too few values in it end the run
// there, with no result file.
TEST_F(ReportSeamTest, TheOutliersWithTheirLinesAndTheComparisonComeAfterTheSum) {
  fake.files["/data/KORVANEX.WRT"] = "1\r\n2\r\n3\r\n4\r\n100\r\n5\r\n-20\r\n3\r\n";
  fake.files["/data/B.TXT"] = "20\n21\n22\n";
  RunOptions options;
  options.outliers = true;
  options.compareFile = "/data/B.TXT";
  options.compareName = "B.TXT";
  options.pooled = true;
  EXPECT_EQ(runWithRecording(makeFurther, options), 0);
  EXPECT_EQ(eventsFrom("sum"),
            (std::vector<std::string>{"sum 98", "outliers in KORVANEX.WRT 5:100 far 7:-20 far",
                                      "comparison KORVANEX.WRT 8 B.TXT 3 pooled"}));

  for (const char* compared : {"20\n", ""}) {
    events.clear();
    fake.files.erase("/data/KORVANEX.ARI");
    fake.files["/data/B.TXT"] = compared;
    EXPECT_EQ(runWithRecording(makeFurther, options), kExitDataError) << compared;
    EXPECT_EQ(events.back(), "values 8");
    EXPECT_EQ(fake.files.count("/data/KORVANEX.ARI"), 0u);
  }
}

// The default report does not pay for the accurate statistics: the German
// report asks for them only with --extra or --percentiles, and not once
// the run fails. The documents always ask.
TEST_F(ReportSeamTest, OnlyAReportThatShowsThemAsksForTheAccurateStatistics) {
  struct Case {
    MakeReport make;
    bool extra;
    const char* percentile;  // none: nullptr
    bool wants;
  };
  const Case cases[] = {
      {makeGermanReport, false, nullptr, false}, {makeGermanReport, true, nullptr, true},
      {makeGermanReport, false, "90", true},     {makeQuietReport, true, nullptr, false},
      {makeJsonReport, false, nullptr, true},    {makeTsvReport, false, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    RunOptions options;
    options.extra = c.extra;
    if (c.percentile != nullptr) options.percentiles.push_back(*percentageOf(c.percentile));
    const std::unique_ptr<Report> report =
        c.make({fake, run().console, run().texts, options});
    EXPECT_EQ(report->wantsAccurate(), c.wants);
    report->runFails({6, "", "", 0}, __FILE__, __LINE__);
    EXPECT_EQ(report->wantsAccurate(), c.wants && c.make != makeGermanReport);
  }
}

}  // namespace
}  // namespace korvanex
