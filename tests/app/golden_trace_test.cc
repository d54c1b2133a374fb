// The golden trace: whole runs on the fake platform, recording at every
// output and file operation the keyboard polls made so far, the length of
// standard output and of the file. A change to the code's structure must
// leave every trace as it is: no poll moved relative to an output or a file
// operation, no operation added, dropped or reordered.
// KORVANEX_WRITE_GOLDEN=1 writes the traces anew (after a change of
// behaviour, which the diff then shows).
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/input_files.h"
#include "app/result_files.h"
#include "app/run.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

class GoldenTraceTest : public FakePlatformTest {
 protected:
  std::string path(const std::string& name) const { return fake.directory + "/" + name; }
  void put(const std::string& name, const std::string& content) {
    fake.files[path(name)] = content;
  }

  // Runs korvanex with the example files after setUp changed them, and
  // compares the trace with tests/app/golden/<name>.trace.
  void expectTrace(const std::string& name, const std::function<void()>& setUp) {
    put("KORVANEX.DAT", "10\r\n");
    put("KORVANEX.WRT", "1\r\n2\r\n3\r\n4\r\n");
    for (const ResultFile& file : resultFiles) put(file.name, "1\r\n");
    setUp();
    fake.tracing = true;
    const int status = runEndsWith([&] { run().run(); });
    std::ostringstream trace;
    for (const std::string& line : fake.trace) trace << line << "\n";
    trace << "status " << status << " polls " << fake.keyTakes << "\n";
    for (const auto& [file, content] : fake.files)
      trace << file << " " << content.size() << "\n";

    const std::string golden =
        std::string(KORVANEX_SOURCE_DIR) + "/tests/app/golden/" + name + ".trace";
    if (std::getenv("KORVANEX_WRITE_GOLDEN") != nullptr) {
      std::ofstream(golden) << trace.str();
      return;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in) << "no golden trace " << golden;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(trace.str(), expected.str()) << name;
  }
};

TEST_F(GoldenTraceTest, WorkedExample) {
  expectTrace("worked_example", [] {});
}

TEST_F(GoldenTraceTest, DiskFullAtTheFourthResultFile) {
  expectTrace("disk_full", [this] { fake.diskFreeBytes = 3; });
}

TEST_F(GoldenTraceTest, ValueBeyondTheSingleRange) {
  expectTrace("value_overflow", [this] { put("KORVANEX.WRT", "1\r\n1E39\r\n3\r\n"); });
}

TEST_F(GoldenTraceTest, ReadOnlyResultFile) {
  expectTrace("read_only_result", [this] { fake.readOnly[path("KORVANEX.GEO")] = true; });
}

TEST_F(GoldenTraceTest, BreakWhileTheValuesAreRead) {
  expectTrace("break_while_reading", [this] { fake.keysAtTake[35].breakRequest = true; });
}

}  // namespace
}  // namespace korvanex
