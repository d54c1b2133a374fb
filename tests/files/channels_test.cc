#include "files/channels.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/run_end.h"
#include "files/line_reading.h"
#include "platform/posix_platform.h"
#include "tests/test_support.h"
#include "textout/printing.h"

namespace korvanex {
namespace {

using ::testing::HasSubstr;

constexpr char kDat[] = "/data/KORVANEX.DAT";
constexpr char kAri[] = "/data/KORVANEX.ARI";
constexpr char kGeo[] = "/data/KORVANEX.GEO";

class ChannelTest : public FakePlatformTest {
 protected:
  // The error with which fn ended the run; the run's state is fresh again
  // afterwards (the fake's files and switches stay).
  int errorOf(const std::function<void()>& fn) {
    const int status = runEndsWith(fn);
    restart();
    return status;
  }
  void printTo(int number, const std::string& text) {
    printTextLine(channels().output(number), text);
  }
};

TEST_F(ChannelTest, OpeningCreatesAndEmptiesByMode) {
  channels().open("R", 1, "KORVANEX.DAT");  // missing: created empty
  EXPECT_EQ(channels().fileLength(1), 0);
  channels().close({1});
  EXPECT_EQ(fake.files.at(kDat), "");

  fake.files[kDat] = "12\r\n";
  fake.readOnly[kDat] = true;
  channels().open("r", 1, "KORVANEX.DAT");  // read, which a read-only file allows
  EXPECT_EQ(channels().fileLength(1), 4);
  channels().close({1});
  EXPECT_EQ(fake.files.at(kDat), "12\r\n");

  EXPECT_EQ(errorOf([this] { channels().open("I", 1, "KORVANEX.WRT"); }), 53);
  EXPECT_EQ(fake.files.count("/data/KORVANEX.WRT"), 0u);  // "I" never creates
  EXPECT_EQ(errorOf([this] { channels().open("I", 1, "SUB\\KORVANEX.WRT"); }), 76);
  EXPECT_EQ(errorOf([this] { channels().open("R", 1, "SUB/KORVANEX.WRT"); }), 76);
  EXPECT_EQ(errorOf([this] { channels().open("O", 2, "SUB\\KORVANEX.ARI"); }), 76);
  EXPECT_EQ(errorOf([this] { channels().open("O", 2, "KORVANEX.DAT"); }), 75);  // read-only

  // "O" keeps the old content until the close, which puts the new in its
  // place.
  fake.files[kAri] = "old content";
  channels().open("O", 2, "KORVANEX.ARI");
  printText(channels().output(2), "1");
  EXPECT_EQ(channels().fileLength(2), 1);
  EXPECT_EQ(fake.files.at(kAri), "old content");
  channels().close({2});
  EXPECT_EQ(fake.files.at(kAri), "1");
  EXPECT_EQ(fake.openHandles(), 0);
}

TEST_F(ChannelTest, ArgumentChecksInTheirOrder) {
  struct Case {
    const char* mode;
    int number;
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"", 1, "X", 54},         {"X", 1, "X", 54},       {"A", 1, "X", 54},
      {"", 0, "", 54},          {"I", 1, "", 52},        {"I", 0, "X", 52},
      {"I", 256, "X", 52},      {"O", 0, "A*B", 64},     {"I", 1, "KORVANEX.GEO", 55},
      {"O", 0, "LPT1:", 52},    {"O", 1, "LPT1:", 55},   {"O", 3, "LPT1:", 68},
      {"I", 3, "cons:", 68},    {"O", 3, "korvanex.ari", 55},
      {"O", 3, ".\\KORVANEX.ARI", 55},
  };
  for (const Case& c : cases) {
    channels().open("R", 1, "KORVANEX.DAT");
    channels().open("O", 2, "KORVANEX.ARI");
    EXPECT_EQ(errorOf([&] { channels().open(c.mode, c.number, c.name); }), c.error)
        << c.mode << " " << c.number << " " << c.name;
  }
  // The file open on a channel above, after others were opened and closed.
  channels().open("O", 2, "KORVANEX.ARI");
  channels().open("R", 1, "KORVANEX.DAT");
  channels().close({2, 1});
  channels().open("O", 200, "KORVANEX.GEO");
  EXPECT_EQ(errorOf([&] { channels().open("O", 3, "korvanex.geo"); }), 55);
  EXPECT_EQ(fake.openHandles(), 0);
}

TEST_F(ChannelTest, OpenFaultsBySortedReason) {
  struct Case {
    const char* mode;
    bool exists;
    FileFault open;
    FileFault create;
    int error;
  };
  const FileFault kNone = FileFault::kNone;
  const Case cases[] = {
      {"I", true, FileFault::kAccessDenied, kNone, 75},
      {"I", true, FileFault::kLockConflict, kNone, 70},
      {"I", true, FileFault::kTooManyOpen, kNone, 53},
      {"I", true, FileFault::kOther, kNone, 53},
      {"I", true, FileFault::kPathNotFound, kNone, 76},
      {"I", true, FileFault::kNotReady, kNone, 71},
      {"I", true, FileFault::kBadMedium, kNone, 72},
      {"I", true, FileFault::kDeviceFault, kNone, 57},
      {"I", true, FileFault::kForeignLink, kNone, 75},
      {"I", true, FileFault::kWriteProtected, kNone, 70},
      {"I", true, FileFault::kDiskFull, kNone, 61},
      {"O", true, FileFault::kAccessDenied, kNone, 75},
      {"O", true, FileFault::kLockConflict, kNone, 70},
      {"O", true, FileFault::kWriteProtected, kNone, 70},
      {"O", true, FileFault::kTooManyOpen, kNone, 67},
      {"O", true, FileFault::kOther, kNone, 67},
      {"O", true, FileFault::kDeviceFault, kNone, 57},
      {"R", true, FileFault::kAccessDenied, kNone, 75},
      {"R", true, FileFault::kLockConflict, kNone, 70},
      {"R", true, FileFault::kTooManyOpen, kNone, 75},
      {"R", true, FileFault::kOther, kNone, 75},
      {"R", true, FileFault::kNotReady, kNone, 71},
      {"R", true, FileFault::kDiskFull, kNone, 61},
      {"O", false, kNone, FileFault::kNoDirectoryEntry, 67},
      {"O", false, kNone, FileFault::kAccessDenied, 75},
      {"O", false, kNone, FileFault::kOther, 67},
      {"O", false, kNone, FileFault::kWriteProtected, 70},
      {"R", false, kNone, FileFault::kNoDirectoryEntry, 67},
      {"R", false, kNone, FileFault::kAccessDenied, 75},
      {"R", false, kNone, FileFault::kOther, 75},
      {"R", false, kNone, FileFault::kPathNotFound, 76},
      {"R", false, kNone, FileFault::kLockConflict, 75},  // a lock at the create is a refusal
      {"O", false, kNone, FileFault::kLockConflict, 70},
  };
  for (const Case& c : cases) {
    fake.files.erase(kAri);
    if (c.exists) fake.files[kAri] = "old";
    fake.faults[{FakePlatform::FakeCall::kOpen, kAri}] = c.open;
    fake.faults[{FakePlatform::FakeCall::kCreate, kAri}] = c.create;
    EXPECT_EQ(errorOf([&] { channels().open(c.mode, 2, "KORVANEX.ARI"); }), c.error)
        << c.mode << " exists " << c.exists << " open " << static_cast<int>(c.open)
        << " create " << static_cast<int>(c.create);
    EXPECT_EQ(fake.openHandles(), 0);
  }
}

TEST_F(ChannelTest, WriteProtectedMediumAndDirectories) {
  fake.files[kDat] = "7";
  fake.writeProtected = true;
  channels().open("R", 1, "KORVANEX.DAT");  // reads are still possible
  EXPECT_EQ(channels().fileLength(1), 1);
  channels().close({1});
  EXPECT_EQ(errorOf([this] { channels().open("R", 1, "KORVANEX.WRT"); }), 70);  // cannot create
  EXPECT_EQ(errorOf([this] { channels().open("O", 2, "KORVANEX.DAT"); }), 70);
  fake.writeProtected = false;

  fake.directories.push_back(kGeo);
  EXPECT_EQ(errorOf([this] { channels().open("O", 2, "KORVANEX.GEO"); }), 75);
  EXPECT_EQ(errorOf([this] { channels().open("R", 2, "KORVANEX.GEO"); }), 75);
  EXPECT_EQ(errorOf([this] { channels().open("I", 2, "KORVANEX.GEO"); }), 75);
}

TEST_F(ChannelTest, NamesMatchWhenCaseIsIgnored) {
  fake.files["/data/korvanex.wrt"] = "5\r\n";
  channels().open("I", 1, "KORVANEX.WRT");
  std::string line;
  readLine(channels(), 1, line);
  EXPECT_EQ(line, "5");
  channels().close({1});

  // Two candidates: neither is meant, and the upper-case name is made anew.
  fake.files["/data/korvanex.dat"] = "1";
  fake.files["/data/Korvanex.Dat"] = "2";
  EXPECT_EQ(errorOf([this] { channels().open("I", 1, "KORVANEX.DAT"); }), 53);
  channels().open("R", 1, "KORVANEX.DAT");
  channels().close({1});
  EXPECT_EQ(fake.files.at("/data/korvanex.dat"), "1");
  EXPECT_EQ(fake.files.at(kDat), "");

  channels().open("O", 2, "korvanex.sum");  // missing in any case
  channels().close({2});
  EXPECT_EQ(fake.files.count("/data/KORVANEX.SUM"), 1u);
}

TEST_F(ChannelTest, OutputGoesOutInWholeBlocks) {
  channels().open("O", 2, "KORVANEX.ARI");
  printTo(2, std::string(510, 'x'));  // 512 bytes with CR LF
  EXPECT_TRUE(fake.writes.empty());
  channels().close({2});
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(fake.writes[0].second, 512u);

  fake.writes.clear();
  channels().open("O", 2, "KORVANEX.ARI");
  printTo(2, std::string(511, 'y'));  // the 513th byte sends the first 512
  ASSERT_EQ(fake.writes.size(), 1u);
  EXPECT_EQ(fake.writes[0].second, 512u);
  // The width is unlimited: a print far beyond 255 columns gets no line end.
  Channel& ari = channels().output(2);
  printText(ari, std::string(300, 'z'));
  printTextLine(ari, "!");
  channels().close({2});
  EXPECT_EQ(fake.files.at(kAri), std::string(511, 'y') + "\r\n" + std::string(300, 'z') + "!\r\n");

}

TEST_F(ChannelTest, PrintingGoesToTheChannelItIsGiven) {
  EXPECT_EQ(errorOf([this] { channels().output(2); }), 52);
  EXPECT_THAT(fake.stdoutBytes, HasSubstr("Falscher Dateiname oder Dateinummer"));
  fake.stdoutBytes.clear();
  fake.files[kDat] = "1";
  channels().open("I", 1, "KORVANEX.DAT");
  EXPECT_EQ(errorOf([this] { channels().output(1); }), 54);
  EXPECT_EQ(errorOf([this] { channels().output(0); }), 52);
  fake.stdoutBytes.clear();

  channels().open("O", 2, "KORVANEX.ARI");
  printTo(2, "25");
  printTextLine(console(), "screen");
  channels().close({2});
  EXPECT_EQ(fake.files.at(kAri), "25\r\n");
  EXPECT_EQ(fake.stdoutBytes, "screen\r\n");

}

TEST_F(ChannelTest, EndOfData) {
  fake.files[kDat] = "";
  channels().open("I", 1, "KORVANEX.DAT");
  EXPECT_EQ(channels().atEndOfFile(1), -1);
  channels().close({1});

  fake.files[kDat] = "12\r\n\x1a" "3";
  channels().open("I", 1, "KORVANEX.DAT");
  EXPECT_EQ(channels().atEndOfFile(1), 0);
  std::string line;
  readLine(channels(), 1, line);
  EXPECT_EQ(line, "12");
  EXPECT_EQ(channels().atEndOfFile(1), -1);
  EXPECT_EQ(channels().fileLength(1), 6);
  channels().close({1});

  // NULs behind the first line are passed over to what follows them.
  const struct {
    std::string text;
    int16_t atEnd;
  } afterNuls[] = {{std::string("12\r\n\0\0", 6), -1},
                   {std::string("12\r\n\0\x1a", 6), -1},
                   {std::string("12\r\n\0" "3", 6), 0}};
  for (const auto& c : afterNuls) {
    fake.files[kDat] = c.text;
    channels().open("I", 1, "KORVANEX.DAT");
    readLine(channels(), 1, line);
    EXPECT_EQ(channels().atEndOfFile(1), c.atEnd) << c.text.size();
    EXPECT_EQ(channels().atEndOfFile(1), c.atEnd);  // and again, from what the look left
    channels().close({1});
  }

  fake.files[kDat] = "\x1a";
  channels().open("R", 1, "KORVANEX.DAT");
  EXPECT_EQ(channels().fileLength(1), 1);
  EXPECT_EQ(channels().atEndOfFile(1), 0);  // a read-write channel is not read ahead
  channels().close({1});
  channels().open("I", 1, "KORVANEX.DAT");
  EXPECT_EQ(channels().atEndOfFile(1), -1);

  channels().open("O", 2, "KORVANEX.ARI");
  EXPECT_EQ(errorOf([this] { channels().atEndOfFile(2); }), 54);
  EXPECT_EQ(errorOf([this] { channels().atEndOfFile(3); }), 52);
  EXPECT_EQ(errorOf([this] { channels().fileLength(3); }), 52);
}

TEST_F(ChannelTest, ClosingWhatIsNotOpenDoesNothing) {
  channels().close({});
  channels().close({1, 2, 0, 300});
  channels().open("O", 2, "KORVANEX.ARI");
  channels().close({2});
  channels().close({2});
  EXPECT_EQ(fake.openHandles(), 0);
  EXPECT_EQ(fake.stdoutBytes, "");
}

TEST_F(ChannelTest, EveryEndOfTheRunWritesOutAndCloses) {
  fake.files[kGeo] = "old";
  channels().open("O", 2, "KORVANEX.ARI");
  channels().open("O", 3, "KORVANEX.GEO");  // only opened: keeps its content
  channels().open("O", 5, "KORVANEX.HAR");  // missing and only opened: not made
  printText(channels().output(2), "12");
  EXPECT_EQ(runEndsWith([] { failRun(53); }), 53);
  EXPECT_EQ(fake.files.at(kAri), "12");
  EXPECT_EQ(fake.files.at(kGeo), "old");
  EXPECT_EQ(fake.files.count("/data/KORVANEX.HAR"), 0u);
  EXPECT_EQ(fake.openHandles(), 0);
  restart();

  channels().open("O", 4, "KORVANEX.SUM");
  printTo(4, "9");
  EXPECT_EQ(runEndsWith([this] { run().end(); }), 0);
  EXPECT_EQ(fake.files.at("/data/KORVANEX.SUM"), "9\r\n");
}

TEST_F(ChannelTest, FaultWhileClosingIsReportedAndClosingGoesOn) {
  channels().open("O", 2, "KORVANEX.ARI");
  channels().open("O", 3, "KORVANEX.GEO");
  printTo(2, "1");
  printTo(3, "2");
  fake.faults[{FakePlatform::FakeCall::kWrite, kAri}] = FileFault::kAccessDenied;
  EXPECT_EQ(runEndsWith([] { failRun(53); }), 53);
  const std::string& out = fake.stdoutBytes;
  const size_t first = out.find("Datei nicht gefunden");
  const size_t second = out.find("Pfad-/Datei-Zugriffsfehler");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(fake.files.at(kGeo), "2\r\n");  // closed after the failing one
  EXPECT_EQ(fake.openHandles(), 0);
  restart();

  // A refused close raises its error after the release, also on
  // closeChannels; the new content does not take the old one's place.
  fake.faults.clear();
  fake.faults[{FakePlatform::FakeCall::kClose, kAri}] = FileFault::kLockConflict;
  fake.files[kAri] = "old";
  channels().open("O", 2, "KORVANEX.ARI");
  printTo(2, "3");
  EXPECT_EQ(runEndsWith([this] { channels().close({2}); }), 70);
  EXPECT_EQ(fake.files.at(kAri), "old");
  EXPECT_EQ(fake.openHandles(), 0);
  EXPECT_EQ(fake.stdoutBytes.find("Zugriff nicht gestattet"),
            fake.stdoutBytes.rfind("Zugriff nicht gestattet"));  // once
}

TEST_F(ChannelTest, WriteFaultsOutsideClosing) {
  // A full medium releases the channel at once; a missing file is not
  // made, and one that existed keeps its old content.
  fake.diskFreeBytes = 100;
  channels().open("O", 2, "KORVANEX.ARI");
  EXPECT_EQ(runEndsWith([this] { printTo(2, std::string(600, 'x')); }), 61);
  EXPECT_EQ(fake.files.count(kAri), 0u);
  EXPECT_EQ(fake.openHandles(), 0);
  EXPECT_THAT(fake.stdoutBytes, HasSubstr("Diskette/Festplatte voll"));
  restart();
  fake.files[kAri] = "old";
  channels().open("O", 2, "KORVANEX.ARI");
  EXPECT_EQ(runEndsWith([this] { printTo(2, std::string(600, 'x')); }), 61);
  EXPECT_EQ(fake.files.at(kAri), "old");
  EXPECT_EQ(fake.openHandles(), 0);
  EXPECT_THAT(fake.stdoutBytes, HasSubstr("Diskette/Festplatte voll"));
  restart();
  fake.diskFreeBytes = SIZE_MAX;

  // A refused write leaves it open: the end of the run tries once more.
  fake.stdoutBytes.clear();
  fake.faults[{FakePlatform::FakeCall::kWrite, kAri}] = FileFault::kLockConflict;
  channels().open("O", 2, "KORVANEX.ARI");
  EXPECT_EQ(runEndsWith([this] { printTo(2, std::string(600, 'x')); }), 70);
  const std::string text = "Zugriff nicht gestattet";
  const size_t first = fake.stdoutBytes.find(text);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(fake.stdoutBytes.find(text, first + 1), std::string::npos);
  EXPECT_EQ(fake.openHandles(), 0);
  restart();
}

// On the system: the result files are opened in the working directory found
// when it was locked, and one removed after that is error 76 at the next
// open, as when the open itself finds no working directory (the system
// alone would say the file cannot be made).
TEST(ChannelsOnTheSystem, WorkingDirectoryRemovedWhileLocked) {
  namespace fs = std::filesystem;
  const fs::path start = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("korvanex_gone_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  PosixPlatform platform;
  Channels channels(platform);
  ASSERT_TRUE(channels.lockResultDirectory());
  channels.open("O", 2, "KORVANEX.ARI");
  printTextLine(channels.output(2), "25");
  channels.close({2});
  EXPECT_EQ(std::ifstream(dir / "KORVANEX.ARI").get(), '2');
  fs::remove_all(dir);
  EXPECT_EQ(faultOf([&] { channels.open("O", 2, "KORVANEX.GEO"); }), 76);
  EXPECT_EQ(channels.takeFileFaultSaid().reason, "working directory no longer exists");
  channels.unlockResultDirectory();
  fs::current_path(start);
}

// The run of ordinary bytes, sixteen and eight at a time, ends where the
// byte-by-byte look ends it: every byte value at every place of a run long
// enough for two steps of sixteen and the rest, from several starts, and
// random blocks of bytes around the line ends, 26, 27 and 128.
TEST(OrdinaryRunEnd, EndsAtTheFirstNulLineEndOrCtrlZ) {
  const auto reference = [](const std::vector<uint8_t>& b, uint32_t from) {
    uint32_t end = from;
    while (end < b.size() && b[end] != 0 && b[end] != 10 && b[end] != 13 && b[end] != 26) ++end;
    return end;
  };
  const auto count = [](const std::vector<uint8_t>& b) { return static_cast<uint32_t>(b.size()); };
  for (int x = 0; x < 256; ++x) {
    for (size_t at = 0; at < 44; ++at) {
      std::vector<uint8_t> b(44, '7');
      b[at] = static_cast<uint8_t>(x);
      for (uint32_t from = 0; from < 4; ++from) {
        ASSERT_EQ(ordinaryRunEnd(b.data(), from, count(b)), reference(b, from)) << x << " at " << at;
      }
    }
  }
  static constexpr uint8_t kBytes[] = {0, 9, 10, 13, 25, 26, 27, 32, '5', 127, 128, 154, 255};
  std::mt19937 rng(24);
  std::uniform_int_distribution<size_t> pick(0, sizeof kBytes - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int n = 0; n < 100000; ++n) {
    std::vector<uint8_t> b(static_cast<size_t>(length(rng)));
    for (uint8_t& c : b) c = kBytes[pick(rng)];
    const uint32_t from = b.empty() ? 0 : static_cast<uint32_t>(n % b.size());
    ASSERT_EQ(ordinaryRunEnd(b.data(), from, count(b)), reference(b, from));
  }
}

}  // namespace
}  // namespace korvanex
