// File names as messages on standard error show them: plain names as they
// are, names that a terminal would act on as a shell word that gives the
// name back, with no control byte left in it.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace korvanex {
namespace {

TEST(QuotedNameTest, PlainNamesStayAndOthersBecomeShellWords) {
  struct Case {
    std::string name;
    const char* shown;
  };
  const Case cases[] = {
      {"KORVANEX.ARI", "KORVANEX.ARI"},
      {"/tmp/my values.txt", "/tmp/my values.txt"},
      {"it's", "it's"},
      {"W\xC3\xA4rme \xE2\x82\xAC \xF0\x9F\x98\x80", "W\xC3\xA4rme \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"", ""},
      {"bad\nname", "'bad'$'\\n''name'"},
      {"\x1b[2J", "$'\\033''[2J'"},
      {"it's\r", "'it'\\''s'$'\\r'"},
      {"\t\x01\x7F", "$'\\t\\001\\177'"},
      {std::string("a\0b", 3), "'a'$'\\000''b'"},
      {"caf\xE9", "'caf'$'\\351'"},                   // Latin-1, not UTF-8
      {"\xC2\x9B" "31m", "$'\\302\\233''31m'"},      // the C1 control CSI
      {"\xC0\xAF", "$'\\300\\257'"},                 // an overlong slash
      {"\xED\xA0\x80", "$'\\355\\240\\200'"},        // a surrogate
      {"\xF4\x90\x80\x80", "$'\\364\\220\\200\\200'"},  // beyond U+10FFFF
      {"\xE2\x82", "$'\\342\\202'"},                 // cut short
  };
  for (const Case& c : cases) {
    const std::string shown = quotedName(c.name);
    EXPECT_EQ(shown, c.shown) << c.shown;
    for (const char b : shown) {
      EXPECT_FALSE(static_cast<unsigned char>(b) < 0x20 || b == 0x7F) << c.shown;
    }
  }
  EXPECT_EQ(fileMessage("bad\nname", "Permission denied"),
            "korvanex: 'bad'$'\\n''name': Permission denied\n");
  EXPECT_EQ(fileMessage("KORVANEX.ARI", "Permission denied"),
            "korvanex: KORVANEX.ARI: Permission denied\n");
}

// A line of a file in a message: what shows as itself stays, the rest is
// escaped in place, with no quotes around it.
TEST(QuotedNameTest, LinesInMessagesShowNoControlByte) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"Wert", "Wert"},
      {"23,5 \xC2\xB0" "C", "23,5 \xC2\xB0" "C"},
      {"\x1b[2J5", "\\033[2J5"},
      {"1\r2\t3", "1\\r2\\t3"},
      {std::string("\0\0", 2), "\\000\\000"},
      {"Gr\x94\xE1" "e", "Gr\\224\\341e"},  // code page 437
  };
  for (const Case& c : cases) EXPECT_EQ(shownText(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace korvanex
