// Whole --accurate runs over files in memory: the line of progress on
// standard error, where it is shown and where not, and the values beyond
// the array of the run without --accurate.
#include <string>

#include "app/run.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

class AccurateRunTest : public FakePlatformTest {
 protected:
  // A run with --accurate on values 1 to n; its exit status.
  int runOn(int n) {
    std::string values;
    for (int i = 1; i <= n; ++i) values += std::to_string(i) + "\r\n";
    fake.files[fake.directory + "/KORVANEX.WRT"] = values;
    RunOptions o;
    o.accurate = true;
    o.resultFiles = false;
    restart(o);
    return runEndsWith([&] { run().run(); });
  }
};

// Each look at the clock takes 10 ms: the reading and the statistics of
// 20,000 values take more than half a second, and say so once that has
// passed, each line written over the last, the last one erased before
// anything else follows.
TEST_F(AccurateRunTest, ALongRunShowsItsProgressAndErasesIt) {
  fake.progressShown = true;
  fake.clockStep = 10;
  ASSERT_EQ(runOn(20000), 0);
  const std::string& err = fake.stderrBytes;
  EXPECT_NE(err.find("\rkorvanex: reading KORVANEX.WRT: "), std::string::npos) << err;
  EXPECT_NE(err.find("\rkorvanex: sorting and summing 20000 values\x1b[K"), std::string::npos)
      << err;
  EXPECT_TRUE(err.ends_with("\r\x1b[K")) << err;
  EXPECT_EQ(err.find("korvanex: reading KORVANEX.WRT: 0 values"), std::string::npos);
  EXPECT_NE(fake.stdoutBytes.find("Messwerte: 20000 \r\n"), std::string::npos);
}

// A run shorter than half a second, or one whose standard error nobody
// watches as it is written, shows none.
TEST_F(AccurateRunTest, NoProgressInAShortRunOrWhereNobodySeesIt) {
  fake.progressShown = true;
  fake.clockStep = 0;
  ASSERT_EQ(runOn(20000), 0);
  EXPECT_EQ(fake.stderrBytes, "");
  fake.progressShown = false;
  fake.clockStep = 10;
  fake.stderrBytes.clear();
  ASSERT_EQ(runOn(20000), 0);
  EXPECT_EQ(fake.stderrBytes, "");
  EXPECT_NE(fake.stdoutBytes.find("Arithmetisches Mittel: 10000.5 (0)\r\n"), std::string::npos);
}

}  // namespace
}  // namespace korvanex
