// The file side of the real platform, alone, in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/posix_platform.h"

namespace korvanex {
namespace {

namespace fs = std::filesystem;

class PosixFilesTest : public ::testing::Test {
 protected:
  PosixFilesTest() {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("korvanex_files_" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  ~PosixFilesTest() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& content) {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  std::string contentOf(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  PosixPlatform platform_;
  fs::path dir_;
};

TEST(PosixFaultTest, SortsErrnoIntoReasons) {
  struct Case {
    int error;
    bool creating;
    FileFault fault;
  };
  const Case cases[] = {
      {0, false, FileFault::kNone},
      {ENOENT, false, FileFault::kFileNotFound},
      {ENOTDIR, false, FileFault::kPathNotFound},
      {ENOTDIR, true, FileFault::kPathNotFound},
      {EACCES, false, FileFault::kAccessDenied},
      {EPERM, true, FileFault::kAccessDenied},
      {EISDIR, false, FileFault::kAccessDenied},
      {ETXTBSY, false, FileFault::kLockConflict},
      {EAGAIN, false, FileFault::kLockConflict},
      {EROFS, false, FileFault::kWriteProtected},
      {EROFS, true, FileFault::kWriteProtected},
      {ENOSPC, true, FileFault::kNoDirectoryEntry},
      {ENOSPC, false, FileFault::kDiskFull},
      {EDQUOT, false, FileFault::kDiskFull},
      {EFBIG, false, FileFault::kDiskFull},
      {EMFILE, false, FileFault::kTooManyOpen},
      {ENFILE, true, FileFault::kTooManyOpen},
      {ENXIO, false, FileFault::kNotReady},
      {ENOMEDIUM, false, FileFault::kNotReady},
      {EMEDIUMTYPE, false, FileFault::kBadMedium},
      {EIO, false, FileFault::kDeviceFault},
      {EINVAL, false, FileFault::kOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PosixPlatform::faultOf(c.error, c.creating), c.fault)
        << "errno " << c.error << (c.creating ? " creating" : "");
  }
}

TEST_F(PosixFilesTest, CreateWriteTruncateReadAndSize) {
  ASSERT_EQ(platform_.createFile(path("NEW.TXT")), FileFault::kNone);
  EXPECT_EQ(platform_.createFile(path("NEW.TXT")), FileFault::kNone);  // exists: kept
  FileHandle h = -1;
  ASSERT_EQ(platform_.openFile(path("NEW.TXT"), FileAccess::kWrite, &h), FileFault::kNone);
  size_t stored = 0;
  ASSERT_EQ(platform_.writeFile(h, reinterpret_cast<const uint8_t*>("12\r\n"), 4, &stored),
            FileFault::kNone);
  EXPECT_EQ(stored, 4u);
  int64_t size = -1;
  EXPECT_EQ(platform_.fileSize(h, &size), FileFault::kNone);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(platform_.closeFile(h), FileFault::kNone);

  put("OLD.TXT", "old content");
  ASSERT_EQ(platform_.openFile(path("OLD.TXT"), FileAccess::kWrite, &h), FileFault::kNone);
  EXPECT_EQ(platform_.truncateFile(h), FileFault::kNone);  // at the start: empties
  EXPECT_EQ(platform_.closeFile(h), FileFault::kNone);
  EXPECT_EQ(contentOf("OLD.TXT"), "");

  ASSERT_EQ(platform_.openFile(path("NEW.TXT"), FileAccess::kRead, &h), FileFault::kNone);
  uint8_t buffer[512];
  size_t got = 0;
  EXPECT_EQ(platform_.readFile(h, buffer, 3, &got), FileFault::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "12\r");
  EXPECT_EQ(platform_.readFile(h, buffer, sizeof buffer, &got), FileFault::kNone);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(platform_.readFile(h, buffer, sizeof buffer, &got), FileFault::kNone);
  EXPECT_EQ(got, 0u);
  EXPECT_NE(platform_.writeFile(h, buffer, 1, &stored), FileFault::kNone);  // opened to read
  EXPECT_EQ(platform_.closeFile(h), FileFault::kNone);
}

TEST_F(PosixFilesTest, NamedPipeWithoutReaderDoesNotHoldTheOpen) {
  ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
  FileHandle h = -1;
  EXPECT_EQ(platform_.openFile(path("PIPE"), FileAccess::kWrite, &h), FileFault::kNotReady);
  ASSERT_EQ(platform_.openFile(path("PIPE"), FileAccess::kReadWrite, &h), FileFault::kNone);
  int64_t size = -1;
  EXPECT_EQ(platform_.fileSize(h, &size), FileFault::kNone);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(platform_.closeFile(h), FileFault::kNone);
}

TEST_F(PosixFilesTest, MissingFilesAndDirectories) {
  FileHandle h = -1;
  EXPECT_EQ(platform_.openFile(path("NONE.TXT"), FileAccess::kRead, &h), FileFault::kFileNotFound);
  EXPECT_EQ(platform_.openFile(path("SUB/NONE.TXT"), FileAccess::kReadWrite, &h),
            FileFault::kPathNotFound);
  EXPECT_EQ(platform_.createFile(path("SUB/NONE.TXT")), FileFault::kPathNotFound);
  put("FILE", "x");
  EXPECT_EQ(platform_.openFile(path("FILE/X"), FileAccess::kRead, &h), FileFault::kPathNotFound);
  EXPECT_EQ(platform_.createFile(path("FILE/X")), FileFault::kPathNotFound);
  // A directory opens for nothing.
  fs::create_directory(dir_ / "DIR");
  EXPECT_EQ(platform_.openFile(path("DIR"), FileAccess::kRead, &h), FileFault::kAccessDenied);
  EXPECT_EQ(platform_.openFile(path("DIR"), FileAccess::kWrite, &h), FileFault::kAccessDenied);
}

TEST_F(PosixFilesTest, ReadOnlyFileAndDirectory) {
  put("RO.TXT", "7");
  fs::permissions(path("RO.TXT"), fs::perms::owner_read);
  FileHandle h = -1;
  if (platform_.openFile(path("RO.TXT"), FileAccess::kReadWrite, &h) == FileFault::kNone) {
    platform_.closeFile(h);
    GTEST_SKIP() << "permissions do not apply to this user";
  }
  EXPECT_EQ(platform_.openFile(path("RO.TXT"), FileAccess::kWrite, &h), FileFault::kAccessDenied);
  ASSERT_EQ(platform_.openFile(path("RO.TXT"), FileAccess::kRead, &h), FileFault::kNone);
  platform_.closeFile(h);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(platform_.createFile(path("NEW.TXT")), FileFault::kAccessDenied);
}

TEST_F(PosixFilesTest, FullMediumStoresLess) {
  FileHandle h = -1;
  if (platform_.openFile("/dev/full", FileAccess::kWrite, &h) != FileFault::kNone) {
    GTEST_SKIP() << "no /dev/full";
  }
  EXPECT_EQ(platform_.truncateFile(h), FileFault::kNone);  // nothing to cut on a device
  size_t stored = 99;
  const uint8_t bytes[4] = {'1', '2', 13, 10};
  EXPECT_EQ(platform_.writeFile(h, bytes, 4, &stored), FileFault::kNone);
  EXPECT_EQ(stored, 0u);
  platform_.closeFile(h);
}

TEST_F(PosixFilesTest, NamesMatchWhenCaseIsIgnored) {
  const std::string d = dir_.string();
  EXPECT_EQ(platform_.matchNameIgnoringCase(d, "KORVANEX.WRT"), "KORVANEX.WRT");  // none
  put("korvanex.wrt", "1");
  EXPECT_EQ(platform_.matchNameIgnoringCase(d, "KORVANEX.WRT"), "korvanex.wrt");
  put("KORVANEX.WRT", "2");
  EXPECT_EQ(platform_.matchNameIgnoringCase(d, "KORVANEX.WRT"), "KORVANEX.WRT");  // exact
  put("Korvanex.Dat", "1");
  put("korvanex.dat", "2");
  EXPECT_EQ(platform_.matchNameIgnoringCase(d, "KORVANEX.DAT"), "KORVANEX.DAT");  // two: none
  EXPECT_EQ(platform_.currentDirectory(), fs::current_path().string());
}

TEST_F(PosixFilesTest, WorkingDirectoryDeeperThanThePathLimit) {
  // Built and left one step at a time, since the whole path is too long
  // for the system to take at once.
  const fs::path start = fs::current_path();
  const std::string level(200, 'd');
  fs::current_path(dir_);
  int depth = 0;
  for (; depth < 25; ++depth) {
    fs::create_directory(level);
    fs::current_path(level);
  }
  const std::string cwd = platform_.currentDirectory();
  EXPECT_GT(cwd.size(), 5000u);
  EXPECT_EQ(platform_.createFile(cwd + "/KORVANEX.ARI"), FileFault::kNone);
  FileHandle h = -1;
  EXPECT_EQ(platform_.openFile(cwd + "/KORVANEX.ARI", FileAccess::kReadWrite, &h), FileFault::kNone);
  platform_.closeFile(h);
  EXPECT_EQ(platform_.matchNameIgnoringCase(cwd, "korvanex.ari"), "KORVANEX.ARI");
  EXPECT_EQ(platform_.openFile(cwd + "/NONE", FileAccess::kRead, &h), FileFault::kFileNotFound);
  fs::remove("KORVANEX.ARI");
  for (; depth > 0; --depth) {
    fs::current_path("..");
    fs::remove(level);
  }
  fs::current_path(start);
}

}  // namespace
}  // namespace korvanex
