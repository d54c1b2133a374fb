// The file side of the real platform, alone, in a scratch directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/posix_platform.h"

namespace korvanex {
namespace {

namespace fs = std::filesystem;

// Drives the file calls of PosixPlatform against the real file system. Each fixture test gets a
// fresh platform object and a scratch directory of its own, which the destructor removes. Files
// are set up and read back through plain streams and system calls, so that the platform is not its
// own witness. A replacement runs from openReplacement through writeFile to either
// commitReplacement or discardReplacement. Tests that need root, or permissions that bind the
// user, skip themselves, and tests that change the process-wide working directory go back to the
// old one at their end.
class PosixFilesTest : public ::testing::Test {
 protected:
  // The random number in the name keeps runs that share the temporary directory apart.
  PosixFilesTest() {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("korvanex_files_" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  // The owner's rights come back first, because ReadOnlyFileAndDirectory leaves the directory
  // without write permission and nothing in it could then be unlinked. The error_code overloads
  // report failures without throwing, and an exception must not leave a destructor.
  ~PosixFilesTest() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The stream is a temporary, closed at the end of the statement, so the content has left its
  // buffer before the next call looks at the file. A file already there is truncated and keeps its
  // inode and mode.
  void put(const std::string& name, const std::string& content) {
    std::ofstream(path(name), std::ios::binary) << content;
  }
  // A file that cannot be opened reads as the empty string, so a comparison with "" does not prove
  // that the file exists.
  std::string contentOf(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  PosixPlatform platform_;
  fs::path dir_;
};

// faultOf is static and touches no file, so this test does without the fixture and its directory.
TEST(PosixFaultTest, SortsErrnoIntoReasons) {
  struct Case {
    int error;
    // Passed on as faultOf's second argument. Of the errors listed with both values, only ENOSPC
    // changes its reason: no directory entry when creating, a full disk when writing.
    bool creating;
    FileFault fault;
  };
  // ENOTDIR and EROFS appear with both values of creating to pin down that the flag makes no
  // difference to them. EINVAL stands for the errors that have no reason of their own and end in
  // kOther.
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

// Writes text into a replacement of name and commits it.
FileFault replace(PosixPlatform& p, const std::string& path, const std::string& text) {
  FileHandle h = -1;
  FileIdentity replaced;
  // The FileError tests true when the call failed. There is then no open replacement, so the
  // function returns before the write and the commit.
  if (const FileError e = p.openReplacement(path, &h, &replaced)) return e.fault;
  size_t stored = 0;
  // Neither the write's fault nor the stored count reaches the caller. The tests that use this
  // helper compare the file's content afterwards instead.
  p.writeFile(h, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &stored);
  return p.commitReplacement(h).fault;
}

TEST_F(PosixFilesTest, CreateReadAndSize) {
  ASSERT_EQ(platform_.createFile(path("NEW.TXT")).fault, FileFault::kNone);
  EXPECT_EQ(platform_.createFile(path("NEW.TXT")).fault, FileFault::kNone);  // exists: kept
  // Four bytes, with the line end as CR LF, which the size and the reads below must count
  // unchanged.
  put("NEW.TXT", "12\r\n");
  FileHandle h = -1;
  ASSERT_EQ(platform_.openFile(path("NEW.TXT"), &h).fault, FileFault::kNone);
  // Starts at a value no file has, so a call that left it untouched would show.
  int64_t size = -1;
  EXPECT_EQ(platform_.fileSize(h, &size).fault, FileFault::kNone);
  EXPECT_EQ(size, 4);
  uint8_t buffer[512];
  size_t got = 0;
  // The reads share one file position: 3 of the 4 bytes, then the remaining 1, then 0. A short
  // read and the end of the file are both kNone, so a caller knows the end only by got being 0.
  EXPECT_EQ(platform_.readFile(h, buffer, 3, &got).fault, FileFault::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "12\r");
  EXPECT_EQ(platform_.readFile(h, buffer, sizeof buffer, &got).fault, FileFault::kNone);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(platform_.readFile(h, buffer, sizeof buffer, &got).fault, FileFault::kNone);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(platform_.closeFile(h).fault, FileFault::kNone);
}

// A handle's identity is that of the file it reaches, also when the handle
// number of a closed file has gone to another file since.
TEST_F(PosixFilesTest, IdentityIsThatOfTheFileTheHandleReaches) {
  put("A.TXT", "a");
  put("B.TXT", "b");
  // On this platform a FileHandle is the descriptor number itself, so fstat can take it directly
  // and give the device and inode to compare with.
  const auto identityOf = [](int fd) {
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  };
  FileHandle a = -1, b = -1;
  ASSERT_EQ(platform_.openFile(path("A.TXT"), &a).fault, FileFault::kNone);
  FileIdentity id;
  ASSERT_EQ(platform_.fileIdentity(a, &id).fault, FileFault::kNone);
  EXPECT_EQ(id, identityOf(a));
  // Closing frees the descriptor number, which the next open needs for the reuse checked below.
  ASSERT_EQ(platform_.closeFile(a).fault, FileFault::kNone);
  FileIdentity replaced;
  FileHandle r = -1;
  ASSERT_EQ(platform_.openReplacement(path("C.TXT"), &r, &replaced).fault, FileFault::kNone);
  // POSIX gives an open the lowest free number, so r repeats a. Only this reuse makes the test
  // bite: an identity remembered by handle number would now be that of A.TXT.
  EXPECT_EQ(r, a);  // the lowest free number
  // id still holds the identity of A.TXT, so a call that did not fill it in would fail the next
  // check.
  ASSERT_EQ(platform_.fileIdentity(r, &id).fault, FileFault::kNone);
  EXPECT_EQ(id, identityOf(r));
  platform_.discardReplacement(r);
  ASSERT_EQ(platform_.openFile(path("B.TXT"), &b).fault, FileFault::kNone);
  ASSERT_EQ(platform_.fileIdentity(b, &id).fault, FileFault::kNone);
  EXPECT_EQ(id, identityOf(b));
  platform_.closeFile(b);
}

// The names in the directory, the hidden ones included.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  // directory_iterator leaves out "." and "..", so the names are real entries only, and a
  // forgotten temporary file would be among them.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  // The iteration order is unspecified. Sorting lets whole lists be compared and puts hidden names
  // first, as '.' sorts before letters and digits.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PosixFilesTest, ReplacementTakesThePlaceOfTheOldFileInOneStep) {
  put("OLD.TXT", "old content");
  // Mode 0640. Under the common umask of 022 a new file would get 0644, so finding 0640 after the
  // commit shows that the mode was carried over.
  fs::permissions(path("OLD.TXT"), fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read);
  struct stat before {};
  ASSERT_EQ(::stat(path("OLD.TXT").c_str(), &before), 0);

  FileHandle h = -1;
  FileIdentity replaced;
  ASSERT_EQ(platform_.openReplacement(path("OLD.TXT"), &h, &replaced).fault, FileFault::kNone);
  // The caller learns which file is about to be replaced, by device and inode, before anything has
  // happened to it.
  EXPECT_EQ(replaced, (FileIdentity{before.st_dev, before.st_ino}));
  size_t stored = 0;
  ASSERT_EQ(
      platform_.writeFile(h, reinterpret_cast<const uint8_t*>("25\r\n"), 4, &stored).fault,
      FileFault::kNone);
  EXPECT_EQ(stored, 4u);
  // Until the commit the old file is there, whole, beside the new one.
  EXPECT_EQ(contentOf("OLD.TXT"), "old content");
  ASSERT_EQ(entries(dir_).size(), 2u);
  // rfind with position 0 is a test for a prefix; what follows the prefix is left open. The new
  // file lies in the target's own directory, and so on the same file system, which a rename
  // requires.
  EXPECT_EQ(entries(dir_)[0].rfind(".OLD.TXT.", 0), 0u);
  ASSERT_EQ(platform_.commitReplacement(h).fault, FileFault::kNone);
  EXPECT_EQ(contentOf("OLD.TXT"), "25\r\n");
  EXPECT_EQ(entries(dir_), std::vector<std::string>{"OLD.TXT"});
  struct stat after {};
  ASSERT_EQ(::stat(path("OLD.TXT").c_str(), &after), 0);
  // Both files existed side by side until the commit, so their inodes cannot coincide. An equal
  // number would mean that the old file had been overwritten in place.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);  // the old file's mode

  // A new file; and a discarded replacement leaves nothing.
  ASSERT_EQ(replace(platform_, path("NEW.TXT"), "7\r\n"), FileFault::kNone);
  EXPECT_EQ(contentOf("NEW.TXT"), "7\r\n");
  ASSERT_EQ(platform_.openReplacement(path("OLD.TXT"), &h, &replaced).fault, FileFault::kNone);
  // The byte goes into the replacement only. The last check of this test shows that OLD.TXT never
  // received it.
  platform_.writeFile(h, reinterpret_cast<const uint8_t*>("9"), 1, &stored);
  platform_.discardReplacement(h);
  ASSERT_EQ(platform_.openReplacement(path("GONE.TXT"), &h, &replaced).fault, FileFault::kNone);
  // With no old file the identity is the default one, which is how a caller can tell a new name
  // from a replaced file.
  EXPECT_EQ(replaced, FileIdentity{});
  platform_.discardReplacement(h);
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"NEW.TXT", "OLD.TXT"}));
  EXPECT_EQ(contentOf("OLD.TXT"), "25\r\n");
}

TEST_F(PosixFilesTest, LinksOfTheRunnerAreFollowedAndTheirTargetReplaced) {
  fs::create_directory(dir_ / "SUB");
  put("SUB/TARGET", "old");
  // A chain: LINK -> HOP -> SUB/TARGET, each link the runner's.
  fs::create_symlink("SUB/TARGET", dir_ / "HOP");
  // create_symlink stores its target as text, and a relative target is resolved from the directory
  // of the link, not from the working directory. So HOP is found beside LINK.
  fs::create_symlink("HOP", dir_ / "LINK");
  ASSERT_EQ(replace(platform_, path("LINK"), "new"), FileFault::kNone);
  // Had the new file been put at the name given, LINK would now be a regular file and SUB/TARGET
  // would still read "old".
  EXPECT_TRUE(fs::is_symlink(dir_ / "LINK"));
  EXPECT_EQ(contentOf("SUB/TARGET"), "new");
  EXPECT_EQ(entries(dir_ / "SUB"), std::vector<std::string>{"TARGET"});
  // A link to nothing: created where it points, for reading as for writing.
  fs::create_symlink("SUB/MADE", dir_ / "DANGLING");
  ASSERT_EQ(platform_.createFile(path("DANGLING")).fault, FileFault::kNone);
  EXPECT_TRUE(fs::exists(dir_ / "SUB/MADE"));
  FileHandle h = -1;
  ASSERT_EQ(platform_.openFile(path("DANGLING"), &h).fault, FileFault::kNone);
  platform_.closeFile(h);
  // Too many links, and a loop.
  fs::create_symlink("LOOP", dir_ / "LOOP");
  // A link to itself never reaches a file. It counts as a path not found, unlike a missing file at
  // the end of a good path.
  EXPECT_EQ(platform_.openFile(path("LOOP"), &h).fault, FileFault::kPathNotFound);
}

TEST_F(PosixFilesTest, LinkOfAnotherUserIsNeverFollowed) {
  put("SECRET", "secret");
  fs::create_symlink(path("SECRET"), dir_ / "KORVANEX.WRT");
  fs::create_symlink(path("SECRET"), dir_ / "KORVANEX.ARI");
  fs::create_directory(dir_ / "SUB");
  fs::create_symlink(path("SECRET"), dir_ / "SUB/LAST");
  // The first link is harmless by its owner, so ownership has to be checked at each link of the
  // chain and not just at the name given.
  fs::create_symlink("SUB/LAST", dir_ / "FIRST");  // the runner's link to a foreign one
  // A user other than root cannot give files away. For such a user other equals the effective id,
  // and the condition below is true before any lchown is tried.
  const uid_t other = ::geteuid() == 0 ? 12345 : ::geteuid();
  // lchown changes the owner of the link itself, where chown would follow it and change SECRET.
  if (other == ::geteuid() ||
      ::lchown((dir_ / "KORVANEX.WRT").c_str(), other, other) != 0 ||
      ::lchown((dir_ / "KORVANEX.ARI").c_str(), other, other) != 0 ||
      ::lchown((dir_ / "SUB/LAST").c_str(), other, other) != 0) {
    GTEST_SKIP() << "needs root to give a link to another user";
  }
  FileHandle h = -1;
  FileIdentity replaced;
  // Reading, creating and replacing must all refuse, as each would otherwise reach SECRET by way
  // of the link.
  EXPECT_EQ(platform_.openFile(path("KORVANEX.WRT"), &h).fault, FileFault::kForeignLink);
  EXPECT_EQ(platform_.createFile(path("KORVANEX.WRT")).fault, FileFault::kForeignLink);
  EXPECT_EQ(platform_.openReplacement(path("KORVANEX.ARI"), &h, &replaced).fault,
            FileFault::kForeignLink);
  const FileError e = platform_.openFile(path("FIRST"), &h);
  EXPECT_EQ(e.fault, FileFault::kForeignLink);
  EXPECT_EQ(e.reason, "Symbolic link owned by another user, not followed");
  EXPECT_EQ(contentOf("SECRET"), "secret");
}

TEST_F(PosixFilesTest, DevicesAndPipesAreWrittenInPlace) {
  ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
  FileHandle h = -1;
  FileIdentity replaced;
  // Nobody reads: the open fails at once instead of waiting.
  EXPECT_EQ(platform_.openReplacement(path("PIPE"), &h, &replaced).fault, FileFault::kNotReady);
  // A plain blocking open for reading would wait here until a writer came. This one must return at
  // once.
  ASSERT_EQ(platform_.openFile(path("PIPE"), &h).fault, FileFault::kNone);
  platform_.closeFile(h);
  // Every write to /dev/full fails with ENOSPC, which gives a full disk without filling one.
  if (platform_.openReplacement("/dev/full", &h, &replaced).fault != FileFault::kNone) {
    GTEST_SKIP() << "no /dev/full";
  }
  // A value the call has to overwrite, so the 0 expected below cannot be a leftover.
  size_t stored = 99;
  const uint8_t bytes[4] = {'1', '2', 13, 10};
  // A write that stores too little is not a fault here. The caller has to compare stored with the
  // size it asked for, and finds the cause in reason.
  const FileError e = platform_.writeFile(h, bytes, 4, &stored);
  EXPECT_EQ(e.fault, FileFault::kNone);
  EXPECT_EQ(stored, 0u);  // a full medium stores less, and says why
  EXPECT_EQ(e.reason, "No space left on device");
  EXPECT_EQ(platform_.commitReplacement(h).fault, FileFault::kNone);
  // Run as root, a commit that renamed a file onto the name would have turned the device into a
  // regular file.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST_F(PosixFilesTest, DirectoryIsLockedAgainstOtherRuns) {
  // A second object in the same process plays the other run. The lock must therefore conflict
  // between two opens of the directory; classic fcntl record locks belong to the process and would
  // let both through.
  PosixPlatform other;
  EXPECT_EQ(platform_.lockDirectory(dir_.string()).fault, FileFault::kNone);
  const FileError e = other.lockDirectory(dir_.string());
  EXPECT_EQ(e.fault, FileFault::kLockConflict);
  EXPECT_EQ(e.reason, "Resource busy");
  // Releasing must open the way for the other object at once, with platform_ still alive.
  platform_.unlockDirectory();
  EXPECT_EQ(other.lockDirectory(dir_.string()).fault, FileFault::kNone);
  other.unlockDirectory();
  // A directory that cannot be locked is written without the lock.
  EXPECT_EQ(platform_.lockDirectory(path("NONE")).fault, FileFault::kNone);
  // No lock was obtained on the missing directory, and the release must cope with that.
  platform_.unlockDirectory();
}

TEST_F(PosixFilesTest, MissingFilesAndDirectories) {
  FileHandle h = -1;
  FileIdentity replaced;
  EXPECT_EQ(platform_.openFile(path("NONE.TXT"), &h).fault, FileFault::kFileNotFound);
  // For a missing directory the system reports ENOENT, just as for a missing file. The platform
  // has to tell the two apart, and it gives the words that belong to its own finding.
  const FileError missingPath = platform_.openFile(path("SUB/NONE.TXT"), &h);
  EXPECT_EQ(missingPath.fault, FileFault::kPathNotFound);
  EXPECT_EQ(missingPath.reason, "Not a directory");
  EXPECT_EQ(platform_.createFile(path("SUB/NONE.TXT")).fault, FileFault::kPathNotFound);
  EXPECT_EQ(platform_.openReplacement(path("SUB/NONE.TXT"), &h, &replaced).fault,
            FileFault::kPathNotFound);
  put("FILE", "x");
  // Here the parent exists but is a regular file. The fault is the same as for a missing parent.
  EXPECT_EQ(platform_.openFile(path("FILE/X"), &h).fault, FileFault::kPathNotFound);
  EXPECT_EQ(platform_.createFile(path("FILE/X")).fault, FileFault::kPathNotFound);
  // A directory opens for nothing.
  fs::create_directory(dir_ / "DIR");
  // The system's words, as the failing call found them; the handle closed
  // after it does not change them.
  const FileError e = platform_.openFile(path("DIR"), &h);
  // Linux opens a directory for reading without complaint, so the refusal has to come from a look
  // at what was opened.
  EXPECT_EQ(e.fault, FileFault::kAccessDenied);
  EXPECT_EQ(e.reason, "Is a directory");
  EXPECT_EQ(platform_.openReplacement(path("DIR"), &h, &replaced).fault, FileFault::kAccessDenied);
}

TEST_F(PosixFilesTest, ReadOnlyFileAndDirectory) {
  put("RO.TXT", "7");
  fs::permissions(path("RO.TXT"), fs::perms::owner_read);
  FileHandle h = -1;
  FileIdentity replaced;
  // A first attempt finds out whether permissions bind this user at all, since root passes them.
  // If it succeeds, the discard keeps the file and closes the replacement before the skip.
  if (platform_.openReplacement(path("RO.TXT"), &h, &replaced).fault == FileFault::kNone) {
    platform_.discardReplacement(h);
    GTEST_SKIP() << "permissions do not apply to this user";
  }
  // Renaming over a file needs rights on the directory alone. The refusal shows that the file's
  // own write permission is respected as well.
  EXPECT_EQ(platform_.openReplacement(path("RO.TXT"), &h, &replaced).fault,
            FileFault::kAccessDenied);
  ASSERT_EQ(platform_.openFile(path("RO.TXT"), &h).fault, FileFault::kNone);
  platform_.closeFile(h);
  // A directory that takes no new file: a file that may be written is
  // written in place, and the rest of its old content cut off.
  put("RW.TXT", "old content");
  // Names can still be looked up and listed, but none added, renamed or removed. The fixture's
  // destructor gives the rights back.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(platform_.createFile(path("NEW.TXT")).fault, FileFault::kAccessDenied);
  // There is no file to write in place and no room for a new one, so the replacement fails.
  EXPECT_EQ(replace(platform_, path("NEW.TXT"), "1"), FileFault::kAccessDenied);
  EXPECT_EQ(replace(platform_, path("RW.TXT"), "25\r\n"), FileFault::kNone);
  // Without the cut the file would read "25\r\ncontent", as the 4 new bytes cover only "old " of
  // the 11 old ones.
  EXPECT_EQ(contentOf("RW.TXT"), "25\r\n");
}

TEST_F(PosixFilesTest, NamesMatchWhenCaseIsIgnored) {
  const std::string d = dir_.string();
  // Without a match the name comes back as it was asked for, so the caller can use the result
  // either way.
  EXPECT_EQ(platform_.matchNameIgnoringCase(d, "KORVANEX.WRT"), "KORVANEX.WRT");  // none
  put("korvanex.wrt", "1");
  EXPECT_EQ(platform_.matchNameIgnoringCase(d, "KORVANEX.WRT"), "korvanex.wrt");
  // Needs a file system that keeps names differing only in case apart. An exact spelling then wins
  // over the variant beside it.
  put("KORVANEX.WRT", "2");
  EXPECT_EQ(platform_.matchNameIgnoringCase(d, "KORVANEX.WRT"), "KORVANEX.WRT");  // exact
  // Two variants and neither of them exact: picking one would depend on the directory's order, so
  // the name asked for is returned.
  put("Korvanex.Dat", "1");
  put("korvanex.dat", "2");
  EXPECT_EQ(platform_.matchNameIgnoringCase(d, "KORVANEX.DAT"), "KORVANEX.DAT");  // two: none
  EXPECT_EQ(platform_.currentDirectory(), fs::current_path().string());
}

// The open right after matchNameIgnoringCase starts from what the match saw
// at the name; any later open looks again.
TEST_F(PosixFilesTest, TheMatchsLookServesOnlyTheNextOpen) {
  const fs::path start = fs::current_path();
  fs::current_path(dir_);
  // Taken from the platform rather than from dir_, since the temporary directory may itself be
  // reached through a link and the two spellings would differ.
  const std::string cwd = platform_.currentDirectory();
  FileHandle h = -1;
  EXPECT_EQ(platform_.matchNameIgnoringCase(cwd, "LATE.TXT"), "LATE.TXT");
  EXPECT_EQ(platform_.openFile(cwd + "/LATE.TXT", &h).fault, FileFault::kFileNotFound);
  // The file appears after the match saw nothing at the name. If that look were still in use, the
  // open below would miss the file.
  put("LATE.TXT", "1");
  EXPECT_EQ(platform_.openFile(cwd + "/LATE.TXT", &h).fault, FileFault::kNone);
  platform_.closeFile(h);
  // The destructor is about to remove the scratch directory. A process left standing in it could
  // no longer ask for its current path, and later tests do.
  fs::current_path(start);
}

TEST_F(PosixFilesTest, WorkingDirectoryDeeperThanThePathLimit) {
  // Built and left one step at a time, since the whole path is too long
  // for the system to take at once.
  const fs::path start = fs::current_path();
  // 200 characters stay below the 255 that Linux file systems commonly allow for one name, so only
  // the whole path is too long.
  const std::string level(200, 'd');
  fs::current_path(dir_);
  // Declared outside the loop because the way back counts the same levels down.
  int depth = 0;
  for (; depth < 25; ++depth) {
    fs::create_directory(level);
    fs::current_path(level);
  }
  const std::string cwd = platform_.currentDirectory();
  // 25 levels of a slash and 200 characters make 5025 bytes, with the scratch directory's path on
  // top: well beyond Linux's PATH_MAX of 4096.
  EXPECT_GT(cwd.size(), 5000u);
  // One system call given this whole name would fail with ENAMETOOLONG. The checks are EXPECT and
  // not ASSERT, so that a failure still lets the test climb back out and clean up.
  EXPECT_EQ(platform_.createFile(cwd + "/KORVANEX.ARI").fault, FileFault::kNone);
  FileHandle h = -1;
  EXPECT_EQ(platform_.openFile(cwd + "/KORVANEX.ARI", &h).fault, FileFault::kNone);
  platform_.closeFile(h);
  EXPECT_EQ(replace(platform_, cwd + "/KORVANEX.ARI", "1"), FileFault::kNone);
  EXPECT_EQ(platform_.matchNameIgnoringCase(cwd, "korvanex.ari"), "KORVANEX.ARI");
  EXPECT_EQ(platform_.openFile(cwd + "/NONE", &h).fault, FileFault::kFileNotFound);
  // By its short relative name, as the full one is too long for the system. It has to go first,
  // because remove takes only empty directories.
  fs::remove("KORVANEX.ARI");
  for (; depth > 0; --depth) {
    fs::current_path("..");
    fs::remove(level);
  }
  fs::current_path(start);
}

// Anything but a regular file of a disk is a stream, read once and
// measured by what it delivers; a pipe that only /dev/fd/N or
// /proc/self/fd/N names ("pipe:[4711]" as the link's text) is opened
// through that link.
TEST_F(PosixFilesTest, StreamsAreToldFromFilesAndPipesOpenedByTheirFdLinks) {
  put("FILE.TXT", "1\r\n");
  ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool stream;
  };
  // /proc/self/stat has the type of a regular file but reports size 0 and makes its content when
  // read, so the file type alone does not decide.
  const Case cases[] = {
      {path("FILE.TXT"), false}, {path("PIPE"), true},   {"/dev/null", true},
      {"/dev/zero", true},       {"/proc/self/stat", true},
  };
  for (const Case& c : cases) {
    FileHandle h = -1;
    ASSERT_EQ(platform_.openFile(c.path, &h).fault, FileFault::kNone) << c.path;
    EXPECT_EQ(platform_.isStream(h), c.stream) << c.path;
    platform_.closeFile(h);
  }
  // Holds when the test's standard input is a terminal, a pipe or a device such as /dev/null, not
  // a file redirected into it.
  EXPECT_TRUE(platform_.isStream(platform_.standardInput()));

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Two bytes fit into the pipe's buffer, so the write does not block although nobody reads yet.
  // With the write end closed afterwards, a reader finds the end behind them.
  ASSERT_EQ(::write(ends[1], "5\n", 2), 2);
  ::close(ends[1]);
  for (const std::string& link : {"/dev/fd/" + std::to_string(ends[0]),
                                  "/proc/self/fd/" + std::to_string(ends[0])}) {
    FileHandle h = -1;
    ASSERT_EQ(platform_.openFile(link, &h).fault, FileFault::kNone) << link;
    EXPECT_TRUE(platform_.isStream(h));
    uint8_t buffer[8];
    size_t got = 0;
    // link[1] is 'd' for /dev/fd and 'p' for /proc. The first pass takes "5\n"; the second finds
    // the pipe empty with no writer left and gets 0 bytes, the end and no fault.
    EXPECT_EQ(platform_.readFile(h, buffer, sizeof buffer, &got).fault, FileFault::kNone);
    // Both handles read the one pipe: the first takes its bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), link[1] == 'd' ? "5\n" : "");
    // The handle is a descriptor of its own. Closing it leaves ends[0] open, which the second link
    // still names.
    platform_.closeFile(h);
  }
  ::close(ends[0]);
}

// A wait for a silent pipe ends within the tens of milliseconds that keep
// a break prompt (0.1 s); bytes or the pipe's end make it return at once.
TEST_F(PosixFilesTest, WaitForAStreamIsShort) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const auto start = std::chrono::steady_clock::now();
  // The write end is open and the pipe empty, so there is neither a byte nor an end to report, and
  // the wait has to run out.
  EXPECT_FALSE(platform_.awaitInput(ends[0]));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  ASSERT_EQ(::write(ends[1], "1", 1), 1);
  EXPECT_TRUE(platform_.awaitInput(ends[0]));
  char byte;
  // Takes the only byte out, so that the last wait can return true for the pipe's end alone.
  ASSERT_EQ(::read(ends[0], &byte, 1), 1);
  ::close(ends[1]);
  EXPECT_TRUE(platform_.awaitInput(ends[0]));  // the end, for the read to find
  ::close(ends[0]);
}

// -C through a link in a sticky directory that anyone may write: refused
// when the link is another user's and not the directory owner's, as the
// system's protected_symlinks would have it; followed otherwise, and so is
// any link elsewhere.
TEST_F(PosixFilesTest, ChangeDirectoryRefusesAnotherUsersLinkInASharedDirectory) {
  const fs::path start = fs::current_path();
  fs::create_directories(dir_ / "shared");
  fs::create_directories(dir_ / "private/inside");
  // Mode 01777, as /tmp usually has it. Both the sticky bit and the write permission for others
  // are needed for the rule to apply.
  fs::permissions(dir_ / "shared", fs::perms::all | fs::perms::sticky_bit);
  fs::create_symlink(dir_ / "private", dir_ / "shared/planted");
  fs::create_symlink(dir_ / "private", dir_ / "shared/owners");
  fs::create_symlink(dir_ / "private", dir_ / "shared/mine");
  fs::create_symlink(dir_ / "private", dir_ / "elsewhere");
  // Ids apart from root's, which is the runner here. They need no accounts, since chown takes any
  // number.
  const uid_t other = 12345, owner = 23456;
  if (::geteuid() != 0 || ::lchown((dir_ / "shared/planted").c_str(), other, other) != 0 ||
      ::lchown((dir_ / "elsewhere").c_str(), other, other) != 0 ||
      ::lchown((dir_ / "shared/owners").c_str(), owner, owner) != 0 ||
      ::chown((dir_ / "shared").c_str(), owner, owner) != 0) {
    GTEST_SKIP() << "needs root to give links to other users";
  }
  struct Case {
    std::string path;
    FileFault fault;
    const char* reason;
  };
  // A foreign link is refused both as the last step and in the middle of a path. The link in
  // elsewhere has the same foreign owner but lies in a directory that is not shared, so it is
  // followed, also with ".." and "." behind it.
  const Case cases[] = {
      {path("shared/planted"), FileFault::kForeignLink,
       "Symbolic link owned by another user, not followed"},
      {path("shared/planted/inside"), FileFault::kForeignLink,
       "Symbolic link owned by another user, not followed"},
      {path("shared/owners/inside"), FileFault::kNone, ""},
      {path("shared/mine"), FileFault::kNone, ""},
      {path("elsewhere/inside"), FileFault::kNone, ""},
      {path("elsewhere/inside/../inside/."), FileFault::kNone, ""},
      {path("none"), FileFault::kFileNotFound, "No such file or directory"},
      {path("none/inside"), FileFault::kPathNotFound, "No such file or directory"},
      {"", FileFault::kFileNotFound, "No such file or directory"},
  };
  put("FILE", "x");
  for (const Case& c : cases) {
    // A successful change moves the process, so each case starts again from the scratch directory.
    fs::current_path(dir_);
    const FileError e = platform_.changeDirectory(c.path);
    EXPECT_EQ(e.fault, c.fault) << c.path;
    EXPECT_EQ(e.reason, c.reason) << c.path;
    const fs::path now = fs::current_path();
    // After a refusal the process must stand where it stood before. canonical resolves links just
    // as the system's current path does, and the empty path never reaches it because that case
    // expects a fault.
    EXPECT_EQ(now, c.fault == FileFault::kNone ? fs::canonical(c.path) : fs::canonical(dir_))
        << c.path;
  }
  fs::current_path(dir_);
  EXPECT_EQ(platform_.changeDirectory(path("FILE")).reason, "Not a directory");
  fs::current_path(start);
}

}  // namespace
}  // namespace korvanex
