/*
 * Checks how resolvePathName turns a name with DOS conventions and a current directory into two
 * paths, an upper-case one with a drive and a system path that keeps the case, or into an error
 * number. A fixed table pins expected results one by one. A second resolver, which keeps each part
 * as a string of its own, then serves as the yardstick for hard names and up to 200,000 random
 * ones. The last test pins the limit of 129 characters, from which the current directory's share
 * is left out.
 */
#include "files/path_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "files/upper_case.h"

namespace korvanex {
namespace {

// error is 0 for a name that resolves, 64 for a refused name and 68 for a device. The two paths
// are compared only when error is 0, so the other rows leave them empty.
struct Case {
  const char* name;
  const char* currentDirectory;
  int error;
  const char* pathName;
  const char* systemPath;
};

TEST(PathNameTest, ResolvesAndRefusesNames) {
  const Case cases[] = {
      {"KORVANEX.WRT", "/data", 0, "C:\\DATA\\KORVANEX.WRT", "/data/KORVANEX.WRT"},
      {"korvanex.wrt", "/data", 0, "C:\\DATA\\KORVANEX.WRT", "/data/korvanex.wrt"},
      {"sub/File.txt", "/data", 0, "C:\\DATA\\SUB/FILE.TXT", "/data/sub/File.txt"},
      {"sub\\a.b", "/", 0, "C:\\SUB\\A.B", "/sub/a.b"},
      {"\\etc\\x", "/data", 0, "C:\\ETC\\X", "/etc/x"},
      {"/etc/x", "/data", 0, "C:/ETC/X", "/etc/x"},
      {"d:x", "/data", 0, "D:\\DATA\\X", "/data/x"},
      {"./x/../y", "/data", 0, "C:\\DATA/Y", "/data/y"},
      {"..\\y", "/data/sub", 0, "C:\\DATA\\Y", "/data/y"},
      {"korvanexdaten.txt", "/d", 0, "C:\\D\\KORVANEX.DAT", "/d/korvanex.dat"},
      {"ABCDEFGHIJ", "/d", 0, "C:\\D\\ABCDEFGH.IJ", "/d/ABCDEFGH.IJ"},
      {"a.json", "/d", 0, "C:\\D\\A.JSO", "/d/a.jso"},
      {"abc.", "/d", 0, "C:\\D\\ABC", "/d/abc"},
      {"\x84.TXT", "/d", 0, "C:\\D\\\x84.TXT", "/d/\x84.TXT"},  // code page 437 letters pass
      // Refused names.
      {"a*b", "/d", 64, "", ""},
      {"a?b", "/d", 64, "", ""},
      {"a b\x1f", "/d", 64, "", ""},
      {"a+b", "/d", 64, "", ""},
      {"a,b", "/d", 64, "", ""},
      {"a;b", "/d", 64, "", ""},
      {"a<b", "/d", 64, "", ""},
      {"a=b", "/d", 64, "", ""},
      {"a>b", "/d", 64, "", ""},
      {"a[b]", "/d", 64, "", ""},
      {"a|b", "/d", 64, "", ""},
      {"a\"b", "/d", 64, "", ""},
      {"c:a:b", "/d", 64, "", ""},
      {"a.b.c", "/d", 64, "", ""},
      {".profile", "/d", 64, "", ""},
      {"sub/.x", "/d", 64, "", ""},
      {"a//b", "/d", 64, "", ""},
      {"../../x", "/d", 64, "", ""},
      {"\\..\\x", "/d", 64, "", ""},
      // Devices: refused later, after the channel checks.
      {"LPT1:", "/d", 68, "", ""},
      {"cons:x", "/d", 68, "", ""},
      {"pipe:", "/d", 68, "", ""},
      {"NUL1:", "/d", 64, "", ""},  // not a device: the colon is refused
  };
  for (const Case& c : cases) {
    const ResolvedName r = resolvePathName(c.name, c.currentDirectory);
    EXPECT_EQ(r.error, c.error) << c.name;
    if (c.error == 0) {
      EXPECT_EQ(r.pathName, c.pathName) << c.name;
      EXPECT_EQ(r.systemPath, c.systemPath) << c.name;
    }
  }
}

// The plain resolution that resolvePathName must match: every part a string
// of its own, the current directory's as well, joined at the end.
ResolvedName referencePathName(std::string_view name, std::string_view currentDirectory) {
  // separator is the character in front of the part, not behind it, so removing a part for ".."
  // takes its separator along. fromCurrentDirectory marks the text that the length limit leaves
  // out.
  struct Part {
    std::string text;
    char separator;
    bool fromCurrentDirectory;
  };
  // The cast matters where char is signed: byte 0x84 would be negative there and count as below
  // 32, though such letters must pass.
  const auto forbidden = [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 32 || std::string_view("\"+,:;<=>[]|*?").find(ch) != std::string_view::npos;
  };
  // Cuts a part to 8.3 form. What exceeds eight characters moves in front of the extension, which
  // then keeps three: ABCDEFGHIJKL.M has the extension IJKL + M and becomes ABCDEFGH.IJK. An empty
  // part, a leading point or a second point is refused; a lone trailing point vanishes because the
  // extension is empty.
  const auto shorten = [](std::string_view part, std::string* out) {
    if (part.empty() || part.front() == '.') return false;
    const size_t point = part.find('.');
    if (point != std::string_view::npos && part.find('.', point + 1) != std::string_view::npos) {
      return false;
    }
    std::string base(part.substr(0, point));
    std::string extension =
        point == std::string_view::npos ? "" : std::string(part.substr(point + 1));
    if (base.size() > 8) {
      // The surplus has to be copied before resize drops it.
      extension = base.substr(8) + extension;
      base.resize(8);
    }
    if (extension.size() > 3) extension.resize(3);
    *out = extension.empty() ? base : base + "." + extension;
    return true;
  };
  ResolvedName result;
  // Devices come first because the colon in LPT1: would otherwise be refused with 64 below. Text
  // behind the colon does not matter, but "pipe" without one is an ordinary name.
  if (name.size() >= 5 && name[4] == ':') {
    const std::string head = upperCase(name.substr(0, 4));
    for (const char* d : {"KYBD", "SCRN", "CONS", "COM1", "COM2", "LPT1", "LPT2", "LPT3", "PIPE"}) {
      if (head == d) {
        result.error = 68;
        return result;
      }
    }
  }
  char drive = 'C';
  // The drive shows only in pathName and selects no other directory: d:x in /data gives D:\DATA\X
  // and /data/x.
  if (name.size() >= 2 && name[1] == ':') {
    drive = upperCase(name[0]);
    name.remove_prefix(2);
  }
  for (char c : name) {
    if (forbidden(c)) {
      result.error = 64;
      return result;
    }
  }
  std::vector<Part> parts;
  const bool fromRoot = !name.empty() && (name.front() == '\\' || name.front() == '/');
  if (!fromRoot) {
    size_t start = 0;
    // Empty parts are skipped, so //a//b/ gives a and b. These parts are neither checked nor
    // shortened.
    while (start < currentDirectory.size()) {
      size_t end = currentDirectory.find('/', start);
      if (end == std::string_view::npos) end = currentDirectory.size();
      if (end > start) {
        parts.push_back({std::string(currentDirectory.substr(start, end - start)), '\\', true});
      }
      start = end + 1;
    }
  }
  char separator = '\\';
  size_t start = 0;
  if (fromRoot) {
    separator = name.front();
    start = 1;
  }
  // start may equal the size, so that a trailing separator yields an empty part, which shorten
  // refuses: a/ ends in 64. An empty name, as after a bare d:, adds no part and stands for the
  // current directory.
  while (start <= name.size() && !name.empty()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // Both dot names are handled before shorten, which would refuse them for their leading point.
    if (part == ".") {
    } else if (part == "..") {
      // Parts of the current directory can be removed too, but not the root: ../../x in /d removes
      // d, then finds nothing left.
      if (parts.empty()) {
        result.error = 64;
        return result;
      }
      parts.pop_back();
    } else {
      std::string shortened;
      if (!shorten(part, &shortened)) {
        result.error = 64;
        return result;
      }
      parts.push_back({shortened, separator, false});
    }
    // Leaving here keeps name[end] below from reading past the end of the view.
    if (end == name.size()) break;
    separator = name[end];
    start = end + 1;
  }
  result.pathName = std::string(1, drive) + ":";
  size_t currentDirectoryLength = 0;
  for (const Part& p : parts) {
    result.pathName += p.separator;
    result.pathName += upperCase(p.text);
    result.systemPath += '/';
    result.systemPath += p.text;
    if (p.fromCurrentDirectory) currentDirectoryLength += 1 + p.text.size();
  }
  if (parts.empty()) {
    result.pathName += '\\';
    result.systemPath.assign(1, '/');
  }
  // Both paths are already built here, unlike at the earlier returns, so a refusal has to clear
  // them.
  if (result.pathName.size() - currentDirectoryLength > 129) {
    result.error = 64;
    result.pathName.clear();
    result.systemPath.clear();
  }
  return result;
}

// Compares the paths of refused names as well, which the table test does not.
void expectAsReference(std::string_view name, std::string_view currentDirectory) {
  const ResolvedName r = resolvePathName(name, currentDirectory);
  const ResolvedName e = referencePathName(name, currentDirectory);
  EXPECT_EQ(r.error, e.error) << name << " in " << currentDirectory;
  EXPECT_EQ(r.pathName, e.pathName) << name << " in " << currentDirectory;
  EXPECT_EQ(r.systemPath, e.systemPath) << name << " in " << currentDirectory;
}

// The hard cases: ".." into and above the current directory, parts at and
// around 8.3, names at the length limit, empty parts of the current
// directory; then random names of those pieces in random directories.
TEST(PathNameTest, ResolvesAsThePlainAlgorithm) {
  const std::string deep = "/" + std::string(300, 'w') + "/" + std::string(300, 'x');
  // The last literal is split after \x84 because a hex escape takes in all hex digits that follow,
  // and b and e are such digits.
  const std::vector<std::string> directories = {"/", "", "/d", "/data/Sub", "//a//b/", "a/b",
                                                deep, "/\x84" "ber/ein.er/zw"};
  std::string limit;  // "C:\" and 126 more: 129 characters
  for (int i = 0; i < 12; ++i) limit += "ABCDEFGH\\";
  // 12 * 9 = 108 characters from the loop, 6 for the directory and 12 for the file name make 126.
  limit += "ABCDE\\ABCDEFGH.TXT";
  const std::vector<std::string> hard = {
      "..", "../..", "../../..", "..\\x", "sub\\..\\..\\x", ".", "./.", "d:", "d:..",
      "d:\\", "\\", "/", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHIJKL", "ABCDEFGHIJKL.M", "A.BCDE",
      "ABCDEFGHI.J", "a.", "a..", "a/", "a\\\\b", limit, "X\\" + limit, "\\" + limit,
      "\\X\\" + limit, "..\\" + limit, "LPT1:", "lpt1:x", "com3:", "pipe"};
  for (const std::string& d : directories) {
    for (const std::string& n : hard) expectAsReference(n, d);
  }
  const std::vector<std::string> pieces = {"a",  "B",  "korvanex", "KORVANEXDATEN", ".",
                                           "..", "\\", "/",       ".txt",          "x.json",
                                           ":",  "c:", "*",        " ",             "\x84",
                                           "ABCDEFGH", "\x01", "LPT1:"};
  // The fixed seed repeats the same names on every run, so a failure can be reproduced.
  std::mt19937 rng(24);
  for (int i = 0; i < 200000; ++i) {
    std::string name;
    const int count = 1 + static_cast<int>(rng() % 12);
    for (int j = 0; j < count; ++j) name += pieces[rng() % pieces.size()];
    const std::string& d = directories[rng() % directories.size()];
    expectAsReference(name, d);
    // Stops at the first mismatch instead of reporting thousands. A failure among the hard names
    // counts too and ends this loop after one name.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(PathNameTest, LengthLimitCountsTheNameNotTheWorkingDirectory) {
  const std::string deep = "/" + std::string(300, 'w') + "/" + std::string(300, 'x');
  EXPECT_EQ(resolvePathName("KORVANEX.WRT", deep).error, 0);

  // "C:\" and the name: 129 characters pass, 130 do not.
  std::string name;
  for (int i = 0; i < 12; ++i) name += "ABCDEFGH\\";
  name += "ABCDE\\ABCDEFGH.TXT";
  // An ASSERT, since the checks below mean nothing unless the name sits exactly on the limit. The
  // 3 is for "C:\".
  ASSERT_EQ(3 + name.size(), 129u);
  // The directory adds 602 characters, so the full path has 731, of which 129 count.
  EXPECT_EQ(resolvePathName(name, deep).error, 0);
  EXPECT_EQ(resolvePathName("X\\" + name, deep).error, 64);
  // A name from the root counts whole: "C:" and 127 characters.
  EXPECT_EQ(resolvePathName("\\" + name, "/").error, 0);
  EXPECT_EQ(resolvePathName("\\X\\" + name, "/").error, 64);
}

}  // namespace
}  // namespace korvanex
