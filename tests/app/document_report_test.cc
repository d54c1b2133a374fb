// The texts of the documents give their bytes back: a JSON string and a TSV
// field hold any bytes, file names that are no UTF-8 included.
#include "app/document_report.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanex {
namespace {

TEST(DocumentTextTest, JsonStringsAndTsvFieldsKeepEveryByte) {
  struct Case {
    std::string text;
    const char* json;
    const char* tsv;
  } cases[] = {
      {"KORVANEX.WRT", "\"KORVANEX.WRT\"", "KORVANEX.WRT"},
      {"Gr\xc3\xb6\xc3\x9f" "e", "\"Gr\xc3\xb6\xc3\x9f" "e\"", "Gr\xc3\xb6\xc3\x9f" "e"},
      {"bad\xff", "\"bad\\udcff\"", "bad\\xFF"},
      // A lead byte without its continuation, an overlong form, a surrogate.
      {"\xc3(", "\"\\udcc3(\"", "\\xC3("},
      {"\xc0\xaf", "\"\\udcc0\\udcaf\"", "\\xC0\\xAF"},
      {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\"", "\\xED\\xA0\\x80"},
      {"a\tb\nc\r\\\"", "\"a\\u0009b\\u000ac\\u000d\\\\\\\"\"", "a\\tb\\nc\\r\\\\\""},
      {std::string("\x1b[2J\0", 5), "\"\\u001b[2J\\u0000\"", "\\x1B[2J\\x00"},
      {"\x7f", "\"\x7f\"", "\\x7F"},
  };
  for (const Case& c : cases) {
    std::string json;
    appendJsonString(json, c.text);
    EXPECT_EQ(json, c.json) << c.text;
    EXPECT_EQ(tsvField(c.text), c.tsv) << c.text;
  }
}

// A part of the document: the JSON document writes it as it stands, an
// array's items a line each, and TSV a row per leaf named by its path, an
// array's items by their number from 1.
TEST(DocumentPartTest, JsonAsItStandsAndTsvARowPerLeaf) {
  using Kind = DocumentPart::Kind;
  const DocumentPart part = {
      Kind::kObject, "outliers", "", "",
      {{Kind::kLeaf, "count", "2", "2", {}},
       {Kind::kArray, "values", "", "",
        {{Kind::kObject, "", "", "", {{Kind::kLeaf, "file", "\"a\\tb\"", "a\\tb", {}},
                                      {Kind::kLeaf, "far", "true", "true", {}}}},
         {Kind::kObject, "", "", "", {{Kind::kLeaf, "line", "7", "7", {}}}}}},
       {Kind::kLeaf, "p", "null", "", {}},
       {Kind::kArray, "none", "", "", {}}}};
  std::string json;
  appendJsonPart(json, part, 2);
  EXPECT_EQ(json,
            "{\"count\": 2, \"values\": [\n    {\"file\": \"a\\tb\", \"far\": true},\n"
            "    {\"line\": 7}\n  ], \"p\": null, \"none\": []}");
  std::string tsv;
  appendTsvPart(tsv, part, "");
  EXPECT_EQ(tsv,
            "outliers.count\t2\t\t\t\t\n"
            "outliers.values.1.file\ta\\tb\t\t\t\t\n"
            "outliers.values.1.far\ttrue\t\t\t\t\n"
            "outliers.values.2.line\t7\t\t\t\t\n"
            "outliers.p\t\t\t\t\t\n");
}

}  // namespace
}  // namespace korvanex
