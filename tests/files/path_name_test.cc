#include "files/path_name.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanex {
namespace {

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

TEST(PathNameTest, LengthLimitCountsTheNameNotTheWorkingDirectory) {
  const std::string deep = "/" + std::string(300, 'w') + "/" + std::string(300, 'x');
  EXPECT_EQ(resolvePathName("KORVANEX.WRT", deep).error, 0);

  // "C:\" and the name: 129 characters pass, 130 do not.
  std::string name;
  for (int i = 0; i < 12; ++i) name += "ABCDEFGH\\";
  name += "ABCDE\\ABCDEFGH.TXT";
  ASSERT_EQ(3 + name.size(), 129u);
  EXPECT_EQ(resolvePathName(name, deep).error, 0);
  EXPECT_EQ(resolvePathName("X\\" + name, deep).error, 64);
  // A name from the root counts whole: "C:" and 127 characters.
  EXPECT_EQ(resolvePathName("\\" + name, "/").error, 0);
  EXPECT_EQ(resolvePathName("\\X\\" + name, "/").error, 64);
}

}  // namespace
}  // namespace korvanex
