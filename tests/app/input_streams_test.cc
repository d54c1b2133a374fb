// Values from streams over the fake platform: standard input and a named
// file that is no regular file are opened once, measured by what they
// deliver and read from the run's copy; while a stream has nothing to read
// yet, each wait is followed by one keyboard poll, so that a break during
// the wait ends the run at once.
#include <algorithm>
#include <memory>
#include <string>

#include "app/result_files.h"
#include "app/run.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

constexpr char kValues[] = "1\r\n2\r\n3\r\n4\r\n";
constexpr char kPipe[] = "/data/values.fifo";

class InputStreamsTest : public FakePlatformTest {
 protected:
  InputStreamsTest() {
    fake.files["/data/KORVANEX.DAT"] = "10\r\n";
    fake.stdinBytes = kValues;
    fake.files[kPipe] = kValues;
    fake.streams = {kPipe};
    fake.tracing = true;
  }

  // A whole run with the values from path ("-": standard input); its
  // status.
  int runFrom(const std::string& path) {
    RunOptions options;
    options.valuesFile = path;
    options.valuesName = path == "-" ? "standard input" : path;
    fake.trace.clear();
    fake.keyTakes = 0;
    fake.inputWaits = 0;
    piped_ = std::make_unique<::korvanex::Run>(fake, makeGermanReport, options);
    return runEndsWith([&] { piped_->run(); });
  }
  long traced(const std::string& line) const {
    return std::count_if(fake.trace.begin(), fake.trace.end(),
                         [&](const std::string& t) { return t.rfind(line + " ", 0) == 0; });
  }

  std::unique_ptr<::korvanex::Run> piped_;
};

TEST_F(InputStreamsTest, StreamIsOpenedOnceAndMeasuredByWhatItDelivers) {
  ASSERT_EQ(runFrom(kPipe), 0);
  EXPECT_EQ(fake.files["/data/KORVANEX.ANZ"], " 4 \r\n");
  EXPECT_EQ(traced(std::string("openFile ") + kPipe), 1);
  EXPECT_EQ(traced(std::string("fileSize ") + kPipe), 0);
  EXPECT_EQ(traced(std::string("closeFile ") + kPipe), 1);
  EXPECT_EQ(fake.openHandles(), 0);
  const std::string report = fake.stdoutBytes;

  // Standard input reads the same and is never closed.
  fake.stdoutBytes.clear();
  ASSERT_EQ(runFrom("-"), 0);
  EXPECT_EQ(fake.stdoutBytes, report);
  EXPECT_EQ(traced("closeFile <stdin>"), 0);

  // A stream that ends with no line takes the no-values path.
  fake.files[kPipe] = "";
  fake.stdoutBytes.clear();
  ASSERT_EQ(runFrom(kPipe), 0);
  EXPECT_THAT(fake.stdoutBytes, ::testing::EndsWith("Keine Werte vorhanden.\r\n"));
  for (const ResultFile& file : resultFiles) {
    EXPECT_EQ(fake.files[std::string("/data/") + file.name], "") << file.name;
  }
}

TEST_F(InputStreamsTest, EveryWaitForASilentStreamIsFollowedByOnePoll) {
  ASSERT_EQ(runFrom(kPipe), 0);
  const long polls = fake.keyTakes;
  const long waits = fake.inputWaits;
  const std::string report = fake.stdoutBytes;
  fake.stdoutBytes.clear();

  fake.silentWaits = 10;
  ASSERT_EQ(runFrom(kPipe), 0);
  EXPECT_EQ(fake.keyTakes, polls + 10);
  EXPECT_EQ(fake.inputWaits, waits + 10);
  EXPECT_EQ(fake.stdoutBytes, report);

  // A break during the wait ends the run at the poll that takes it: no
  // further wait, no result file. (Standard input, read once in a
  // process, comes last.)
  for (const char* values : {kPipe, "-"}) {
    const auto before = fake.files;
    fake.silentWaits = 1000;
    fake.keysAtTake.clear();
    fake.keysAtTake[polls + 500].breakRequest = true;
    fake.stdoutBytes.clear();
    EXPECT_EQ(runFrom(values), 130) << values;
    EXPECT_EQ(fake.keyTakes, polls + 500) << values;
    EXPECT_LT(fake.inputWaits, polls + 500) << values;
    EXPECT_EQ(fake.files, before) << values;
    EXPECT_THAT(fake.stdoutBytes, ::testing::EndsWith("*Unterbrochen*")) << values;
  }
}

}  // namespace
}  // namespace korvanex
