// Whole runs over files in memory, with one platform call made to fail:
// each fault ends the run with its message line and status, and leaves
// every file exactly as the run's rules say.
#include <map>
#include <string>

#include "app/input_files.h"
#include "app/result_files.h"
#include "app/run.h"
#include "app/run_end.h"
#include "files/channels.h"
#include "tests/test_support.h"
#include "textout/printing.h"

namespace korvanex {
namespace {

using Files = std::map<std::string, std::string>;

class RunFaultsTest : public FakePlatformTest {
 protected:
  RunFaultsTest() {
    put("KORVANEX.DAT", "10\r\n");
    put("KORVANEX.WRT", "1\r\n2\r\n3\r\n4\r\n");
    for (const ResultFile& file : resultFiles) put(file.name, "old\r\n");
  }

  std::string path(const std::string& name) const { return fake.directory + "/" + name; }
  void put(const std::string& name, const std::string& content) { fake.files[path(name)] = content; }

  // A whole run on the files; its exit status.
  int runToEnd() {
    before_ = fake.files;
    return runEndsWith([&] { run().run(); });
  }

  // The message line the run ended with, without its location.
  std::string messageLine() const {
    const std::string& out = fake.stdoutBytes;
    const size_t at = out.rfind(" in Zeile ");
    if (at == std::string::npos) return "";
    const size_t start = out.rfind("\r\n", at) + 2;
    return out.substr(start, at - start);
  }

  // Every file that differs from its state before the run.
  Files changedFiles() const {
    Files changed;
    for (const auto& [p, content] : fake.files) {
      auto it = before_.find(p);
      if (it == before_.end() || it->second != content) changed[p.substr(fake.directory.size() + 1)] = content;
    }
    return changed;
  }

  Files before_;
};

// The worked example writes these lines, in result-file order.
const char* const kWorkedExample[] = {"25\r\n", "23\r\n", "22\r\n", "22\r\n", "28\r\n",
                                      "19\r\n", "25\r\n", "31\r\n", "25\r\n", "25\r\n",
                                      "25\r\n", "25\r\n", "25\r\n", " 4 \r\n", " 10 \r\n"};

TEST_F(RunFaultsTest, WorkedExampleRewritesEveryResultFileAndNothingElse) {
  EXPECT_EQ(runToEnd(), 0);
  Files expected;
  for (size_t i = 0; i < resultFiles.size(); ++i) expected[resultFiles[i].name] = kWorkedExample[i];
  EXPECT_EQ(changedFiles(), expected);
  EXPECT_EQ(fake.openHandles(), 0);
}

// Old results one byte shorter than the new ones: each new line needs one
// byte of free space, and the old lines none.
TEST_F(RunFaultsTest, DiskFullWhileTheFirstResultFileIsWritten) {
  for (const ResultFile& file : resultFiles) put(file.name, "1\r\n");
  fake.diskFull = true;
  EXPECT_EQ(runToEnd(), 61);
  EXPECT_EQ(messageLine(), "Diskette/Festplatte voll");
  // The file being written keeps its old content, and so do the later ones.
  EXPECT_EQ(changedFiles(), Files{});
  EXPECT_EQ(fake.openHandles(), 0);

  // A missing result file is not made rather than left empty.
  restart();
  fake.discarded.clear();
  fake.files.erase(path("KORVANEX.ARI"));
  EXPECT_EQ(runToEnd(), 61);
  EXPECT_EQ(fake.files.count(path("KORVANEX.ARI")), 0u);
  EXPECT_EQ(fake.discarded, std::vector<std::string>{path("KORVANEX.ARI")});
}

TEST_F(RunFaultsTest, DiskFullHalfwayLeavesTheEarlierFilesNewAndTheRestOld) {
  for (const ResultFile& file : resultFiles) put(file.name, "1\r\n");
  // A new line takes room until the old one it replaces gives its own back:
  // ARI, GEO and HAR fit, QRA does not.
  fake.diskFreeBytes = 6;
  EXPECT_EQ(runToEnd(), 61);
  EXPECT_EQ(changedFiles(), (Files{{"KORVANEX.ARI", "25\r\n"},
                                   {"KORVANEX.GEO", "23\r\n"},
                                   {"KORVANEX.HAR", "22\r\n"}}));
}

TEST_F(RunFaultsTest, ResultFileThatIsAnInputFileIsNeverWritten) {
  // KORVANEX.QR1 is a second name (a link) of the values file.
  fake.sameFileAs[path("KORVANEX.QR1")] = path("KORVANEX.WRT");
  EXPECT_EQ(runToEnd(), 75);
  EXPECT_EQ(messageLine(), "Pfad-/Datei-Zugriffsfehler");
  EXPECT_EQ(fake.stderrBytes,
            "korvanex: KORVANEX.QR1: The same file as an input file, not written\n");
  Files expected;
  for (size_t i = 0; i < 5; ++i) expected[resultFiles[i].name] = kWorkedExample[i];
  EXPECT_EQ(changedFiles(), expected);

  // A link that another user owns is not followed.
  restart();
  fake.sameFileAs.clear();
  fake.stderrBytes.clear();
  fake.foreignLinks = {path("KORVANEX.ARI")};
  EXPECT_EQ(runToEnd(), 75);
  EXPECT_EQ(fake.stderrBytes,
            "korvanex: KORVANEX.ARI: Symbolic link owned by another user, not followed\n");
  EXPECT_EQ(changedFiles(), Files{});
}

TEST_F(RunFaultsTest, ReadOnlyResultFile) {
  fake.readOnly[path("KORVANEX.GEO")] = true;
  EXPECT_EQ(runToEnd(), 75);
  EXPECT_EQ(messageLine(), "Pfad-/Datei-Zugriffsfehler");
  EXPECT_EQ(changedFiles(), (Files{{"KORVANEX.ARI", "25\r\n"}}));
}

TEST_F(RunFaultsTest, ReportThatCannotBeWrittenDoesNotStopTheResultFiles) {
  struct Case {
    const char* what;
    FileFault fault;
    const char* values;
    int status;
    const char* stderrText;
  };
  const Case cases[] = {
      // The reader of the pipe has what it wanted: no failure, no message.
      {"closed pipe", FileFault::kClosedByReader, nullptr, 0, ""},
      {"full disk", FileFault::kDiskFull, nullptr, 61,
       "korvanex: standard output: No space left on device\n"},
      {"device fault", FileFault::kDeviceFault, nullptr, 57,
       "korvanex: standard output: Input/output error\n"},
      // A fault of the run keeps its own number.
      {"full disk, then overflow", FileFault::kDiskFull, "1\r\n1E39\r\n", 6,
       "korvanex: standard output: No space left on device\n"
       "korvanex: KORVANEX.WRT:2: '1E39' is beyond the range of a single-precision number\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    for (const ResultFile& file : resultFiles) put(file.name, "old\r\n");
    if (c.values != nullptr) put("KORVANEX.WRT", c.values);
    fake.stdoutRoom = 10;
    fake.stdoutFault = c.fault;
    fake.stdoutBytes.clear();
    fake.stderrBytes.clear();
    EXPECT_EQ(runToEnd(), c.status);
    EXPECT_EQ(fake.stdoutBytes, "Korvanex -");
    EXPECT_EQ(fake.stderrBytes, c.stderrText);
    if (c.values == nullptr) {
      Files expected;
      for (size_t i = 0; i < resultFiles.size(); ++i) expected[resultFiles[i].name] = kWorkedExample[i];
      EXPECT_EQ(changedFiles(), expected);
    } else {
      EXPECT_EQ(changedFiles(), Files{});
    }
  }
}

TEST_F(RunFaultsTest, FileFaultNamesTheFileOnStandardError) {
  fake.readOnly[path("KORVANEX.GEO")] = true;
  EXPECT_EQ(runToEnd(), 75);
  EXPECT_EQ(fake.stderrBytes, "korvanex: KORVANEX.GEO: Permission denied\n");
  restart();
  fake.stderrBytes.clear();
  fake.readOnly.clear();
  for (const ResultFile& file : resultFiles) put(file.name, "1\r\n");
  fake.diskFreeBytes = 4;  // the new ARI; the old one's 3 bytes are too few for GEO
  EXPECT_EQ(runToEnd(), 61);
  EXPECT_EQ(fake.stderrBytes, "korvanex: KORVANEX.GEO: No space left on device\n");
}

TEST_F(RunFaultsTest, ValuesFileThatCannotBeRead) {
  fake.faults[{FakePlatform::FakeCall::kRead, path("KORVANEX.WRT")}] = FileFault::kDeviceFault;
  EXPECT_EQ(runToEnd(), 57);
  EXPECT_EQ(messageLine(), "Ger\x84te-E/A-Fehler");
  EXPECT_EQ(changedFiles(), Files{});
  EXPECT_NE(fake.stdoutBytes.find("Gesamtwerte: 10 \r\n\r\n"), std::string::npos);
  EXPECT_EQ(fake.stdoutBytes.find("Messwerte:"), std::string::npos);
}

TEST_F(RunFaultsTest, DirectoryRemovedBeforeAResultFileIsCreated) {
  // QR1 is missing, and its directory is gone by the time it is created.
  fake.files.erase(path("KORVANEX.QR1"));
  fake.faults[{FakePlatform::FakeCall::kOpen, path("KORVANEX.QR1")}] = FileFault::kPathNotFound;
  fake.faults[{FakePlatform::FakeCall::kCreate, path("KORVANEX.QR1")}] = FileFault::kPathNotFound;
  EXPECT_EQ(runToEnd(), 76);
  EXPECT_EQ(messageLine(), "Pfad nicht gefunden");
  Files expected;
  for (size_t i = 0; i < 5; ++i) expected[resultFiles[i].name] = kWorkedExample[i];
  EXPECT_EQ(changedFiles(), expected);
}

TEST_F(RunFaultsTest, WorkingDirectoryRemovedEndsTheRunWithoutTouchingAnyFile) {
  fake.directory = "";  // the system no longer finds it
  EXPECT_EQ(runToEnd(), 76);
  EXPECT_EQ(messageLine(), "Pfad nicht gefunden");
  EXPECT_EQ(changedFiles(), Files{});
  EXPECT_EQ(fake.files.size(), before_.size());
}

TEST_F(RunFaultsTest, WorkingDirectoryRemovedBetweenTwoResultFiles) {
  // Gone, with what it held, once HAR has taken its place: QRA finds no
  // working directory, as the first file would.
  fake.onClose = [this](const std::string& p) {
    if (p != path("KORVANEX.HAR")) return;
    fake.directory = "";
    fake.directories.clear();
  };
  const std::string dataDirectory = fake.directory;
  before_ = fake.files;
  EXPECT_EQ(runEndsWith([&] { run().run(); }), 76);
  EXPECT_EQ(messageLine(), "Pfad nicht gefunden");
  EXPECT_EQ(fake.stderrBytes, "korvanex: KORVANEX.QRA: working directory no longer exists\n");
  for (size_t i = 0; i < resultFiles.size(); ++i) {
    SCOPED_TRACE(resultFiles[i].name);
    EXPECT_EQ(fake.files[dataDirectory + "/" + resultFiles[i].name],
              i < 3 ? kWorkedExample[i] : "old\r\n");
  }
  EXPECT_EQ(fake.openHandles(), 0);
}

TEST_F(RunFaultsTest, ErrorWhileAResultFileHoldsBufferedBytes) {
  // The file is written out during the finish, after the message line.
  put("KORVANEX.ARI", "old\r\n");
  before_ = fake.files;
  EXPECT_EQ(runEndsWith([this] {
              channels().open("O", 2, "KORVANEX.ARI");
              printTextLine(channels().output(2), "25");
              failRun(6);
            }),
            6);
  EXPECT_EQ(changedFiles(), (Files{{"KORVANEX.ARI", "25\r\n"}}));
  EXPECT_EQ(fake.openHandles(), 0);
}

TEST_F(RunFaultsTest, BreakWhileAResultFileIsOpenKeepsItsLine) {
  // Count the keyboard polls of a whole run, then break at the last poll
  // before the first result file is closed.
  EXPECT_EQ(runToEnd(), 0);
  const long polls = fake.keyTakes;
  for (long at = polls; at > 0; --at) {
    fake.files = before_;
    fake.stdoutBytes.clear();
    fake.keyTakes = 0;
    fake.keysAtTake.clear();
    fake.keysAtTake[at].breakRequest = true;
    restart();
    ASSERT_EQ(runEndsWith([&] { run().run(); }), 130);
    const Files changed = changedFiles();
    if (changed.size() == 1) {
      // The one file written by then holds its complete line.
      EXPECT_EQ(changed, (Files{{"KORVANEX.ARI", "25\r\n"}}));
      EXPECT_EQ(fake.stdoutBytes.substr(fake.stdoutBytes.size() - 14), "*Unterbrochen*");
      return;
    }
  }
  FAIL() << "no break left exactly one result file written";
}

// The new line is in place, but the old file beside it (under the new
// file's name after the exchange) cannot be removed: the run says so,
// naming both, and ends with the error of the fault instead of leaving the
// old line behind without a word; the later files stay old.
TEST_F(RunFaultsTest, OldResultFileThatCannotBeRemovedEndsTheRun) {
  struct Case {
    FileFault fault;
    int status;
  };
  for (const Case c : {Case{FileFault::kDeviceFault, 57}, Case{FileFault::kAccessDenied, 75}}) {
    fake.faults[{FakePlatform::FakeCall::kRemove, path("KORVANEX.HAR")}] = c.fault;
    fake.stderrBytes.clear();
    restart();
    EXPECT_EQ(runToEnd(), c.status);
    EXPECT_EQ(fake.stderrBytes, std::string("korvanex: KORVANEX.HAR: old content left in ") +
                                    ".KORVANEX.HAR.fake00: " + faultDescription(c.fault) + "\n");
    EXPECT_EQ(changedFiles(), (Files{{"KORVANEX.ARI", "25\r\n"},
                                     {"KORVANEX.GEO", "23\r\n"},
                                     {"KORVANEX.HAR", "22\r\n"},
                                     {".KORVANEX.HAR.fake00", "old\r\n"}}));
    EXPECT_EQ(fake.openHandles(), 0);
    fake.files = before_;
  }
}

TEST_F(RunFaultsTest, RunsInOneDirectoryTakeTurnsForTheResultFiles) {
  // Another run holds the directory: this one waits, polling the keyboard,
  // and writes all fifteen once it has the directory to itself.
  fake.lockConflicts = 3;
  EXPECT_EQ(runToEnd(), 0);
  const long pollsWhenWaiting = fake.keyTakes;
  EXPECT_EQ(changedFiles().size(), resultFiles.size());
  EXPECT_FALSE(fake.directoryLocked);  // given back after the fifteenth
  fake.keyTakes = 0;
  fake.files = before_;
  restart();
  EXPECT_EQ(runToEnd(), 0);
  EXPECT_EQ(pollsWhenWaiting, fake.keyTakes + 3);
  fake.stdoutBytes.clear();

  // A break while waiting ends the run and changes no result file; so does
  // the no-values path.
  for (const std::string values : {"1\r\n", ""}) {
    fake.files = before_;
    put("KORVANEX.WRT", values);
    fake.keyTakes = 0;
    fake.lockConflicts = 1000;
    fake.keysAtTake[pollsWhenWaiting - 20].breakRequest = true;
    restart();
    EXPECT_EQ(runToEnd(), 130) << "values '" << values << "'";
    EXPECT_EQ(changedFiles(), Files{}) << "values '" << values << "'";
    const char* lastLine = values.empty() ? "Keine Werte vorhanden.\r\n*Unterbrochen*"
                                          : "Normale Summe: 1 \r\n*Unterbrochen*";
    EXPECT_THAT(fake.stdoutBytes, ::testing::EndsWith(lastLine));
    fake.keysAtTake.clear();
    fake.stdoutBytes.clear();
  }
}

}  // namespace
}  // namespace korvanex

namespace korvanex {
namespace {

class RunLimitsTest : public RunFaultsTest {};

TEST_F(RunLimitsTest, LinesOf32766BytesAreReadAnd32767EndTheRun) {
  put("KORVANEX.WRT", "5" + std::string(32765, ' ') + "\r\n7\r\n");
  EXPECT_EQ(runToEnd(), 0);
  EXPECT_NE(fake.stdoutBytes.find("Messwerte: 2 \r\n"), std::string::npos);

  restart();
  put("KORVANEX.WRT", "5" + std::string(32766, ' ') + "\r\n7\r\n");
  EXPECT_EQ(runToEnd(), 5);
  EXPECT_EQ(messageLine(), "Unzul\x84ssiger Funktionsaufruf");
  EXPECT_EQ(changedFiles(), Files{});
}

TEST_F(RunLimitsTest, ValuesFileOf200MegabytesInAFewLines) {
  std::string huge(200u << 20, '7');
  for (size_t at = 50u << 20; at < huge.size(); at += 50u << 20) huge[at] = '\n';
  put("KORVANEX.WRT", huge);
  EXPECT_EQ(runToEnd(), 5);
  EXPECT_EQ(changedFiles(), Files{});
}

// A values file too long to keep between the passes is read twice, and
// what it holds at the second reading counts: 150 lines of 30,000 blanks
// and a value.
std::string valuesTooLongToKeep() {
  std::string values;
  for (int line = 0; line < 150; ++line) values += std::string(30000, ' ') + "1\r\n";
  EXPECT_GT(values.size(), kKeptBytes);
  return values;
}

TEST_F(RunLimitsTest, ValuesFileThatGrowsBetweenThePasses) {
  const std::string values = valuesTooLongToKeep();
  put("KORVANEX.WRT", values);
  int closes = 0;
  fake.onClose = [&](const std::string& p) {
    // The values file is closed after the first pass (the handle that took
    // its length stays open for the run); then a line is added.
    if (p == path("KORVANEX.WRT") && ++closes == 1) fake.files[p] += "5\r\n";
  };
  EXPECT_EQ(runToEnd(), 9);
  EXPECT_EQ(messageLine(), "Index au\xE1" "erhalb des Bereichs");
  EXPECT_EQ(changedFiles(), (Files{{"KORVANEX.WRT", values + "5\r\n"}}));
}

TEST_F(RunLimitsTest, ValuesFileThatShrinksBetweenThePassesCountsWhatIsLeft) {
  put("KORVANEX.WRT", valuesTooLongToKeep());
  int closes = 0;
  fake.onClose = [&](const std::string& p) {
    if (p == path("KORVANEX.WRT") && ++closes == 1) fake.files[p] = "1\r\n3\r\n";
  };
  EXPECT_EQ(runToEnd(), 0);
  EXPECT_NE(fake.stdoutBytes.find("Messwerte: 2 \r\n"), std::string::npos);
  EXPECT_EQ(fake.files[path("KORVANEX.ANZ")], " 2 \r\n");
}

TEST_F(RunLimitsTest, ValuesFileThatIsKeptIsReadOnce) {
  // Both passes take the bytes of one reading: the totals file's 4 and
  // the values file's 12.
  fake.bytesRead = 0;
  EXPECT_EQ(runToEnd(), 0);
  EXPECT_EQ(fake.bytesRead, 16u);
  EXPECT_NE(fake.stdoutBytes.find("Messwerte: 4 \r\n"), std::string::npos);
}

}  // namespace
}  // namespace korvanex
