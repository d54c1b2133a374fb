// The values of delimited text and the lines left out: the records as the
// quoting rules split them, held to a public conformance corpus; each kind
// of line left out; and the fast form of the reading against its literal
// twin.
#include "files/value_selection.h"

#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/records.h"
#include "tests/files/reading_outcome.h"
#include "tests/test_support.h"

namespace korvanex {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Every record of bytes, split into all its fields, by one form.
struct Records {
  std::vector<std::vector<std::string>> fields;
  std::vector<long> firstLines;
  bool quoteOpen = false;  // of the last record
  int error = 0;
  long line = 0;
  bool operator==(const Records&) const = default;
};

class ValueSelectionTest : public FakePlatformTest {
 protected:
  Records recordsOf(std::string_view bytes, char delimiter, ReaderForm form) {
    Records r;
    ReadingOutcome out = outcomeOf(fake, run(), bytes, [&](reading_outcome::Log&) {
      RecordReader reader(run().channels, 1, delimiter, form);
      while (reader.next(kAllFields, reading_outcome::watch.line)) {
        r.fields.emplace_back();
        for (size_t k = 0; k < reader.fieldCount(); ++k) r.fields.back().emplace_back(reader.field(k));
        r.firstLines.push_back(reader.firstLine());
        r.quoteOpen = reader.quoteOpen();
      }
    });
    r.error = out.error;
    r.line = out.error != 0 ? out.line : 0;
    return r;
  }

  // Both forms split bytes alike; the literal records.
  Records expectSameRecords(std::string_view bytes, char delimiter = ',') {
    const Records literal = recordsOf(bytes, delimiter, ReaderForm::kLiteral);
    EXPECT_EQ(literal, recordsOf(bytes, delimiter, ReaderForm::kFast)) << shown(bytes);
    return literal;
  }

  ReadingOutcome selectionOutcome(std::string_view bytes, const ValueSelection& selection,
                                  ReaderForm form, int16_t upper = 16383) {
    return korvanex::selectionOutcome(fake, run(), bytes, selection, form, upper);
  }

  ReadingOutcome expectSameSelection(std::string_view bytes, const ValueSelection& selection,
                                     int16_t upper = 16383) {
    const ReadingOutcome literal = selectionOutcome(bytes, selection, ReaderForm::kLiteral, upper);
    const ReadingOutcome fast = selectionOutcome(bytes, selection, ReaderForm::kFast, upper);
    EXPECT_EQ(firstDifference(literal, fast), "") << "literal against fast over " << shown(bytes);
    return literal;
  }

  static std::string shown(std::string_view bytes) {
    std::string s = "'";
    for (const char c : bytes.substr(0, 300)) {
      const auto u = static_cast<unsigned char>(c);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      s += u >= 32 && u < 127 ? std::string(1, c) : hex;
    }
    return s + (bytes.size() > 300 ? "...'" : "'");
  }
};

// The quoting rules, the line ends and the bytes of the line rule, field by
// field, with the line each record begins on.
TEST_F(ValueSelectionTest, RecordsByTheQuotingRules) {
  using Fields = std::vector<std::vector<std::string>>;
  const std::string longField(20000, 'x');
  const struct {
    std::string bytes;
    char delimiter;
    Fields fields;
    std::vector<long> firstLines;
    bool quoteOpen = false;
    int error = 0;
  } cases[] = {
      {"a,b,c\r\n1,2,3\r\n", ',', {{"a", "b", "c"}, {"1", "2", "3"}}, {1, 2}},
      {"1,2\n3,4", ',', {{"1", "2"}, {"3", "4"}}, {1, 2}},
      {"1,2\r3,4\n\r5", ',', {{"1", "2"}, {"3", "4"}, {"5"}}, {1, 2, 3}},
      {"\"1,5\",2\r\n", ',', {{"1,5", "2"}}, {1}},
      {"\"a \"\"b\"\"\",c", ',', {{"a \"b\"", "c"}}, {1}},
      {"\"\",\"\"\"\"", ',', {{"", "\""}}, {1}},
      {"\"x\r\ny\",2\r\n3,4", ',', {{"x\ny", "2"}, {"3", "4"}}, {1, 3}},
      {"1,\"p\nq\nr\",3\n4", ',', {{"1", "p\nq\nr", "3"}, {"4"}}, {1, 4}},
      {",,\r\n\r\n7", ',', {{"", "", ""}, {""}, {"7"}}, {1, 2, 3}},
      {"a\"b,c", ',', {{"a\"b", "c"}}, {1}},
      {"\"a\"b,c", ',', {{"ab", "c"}}, {1}},
      {" \"a,b\"", ',', {{" \"a", "b\""}}, {1}},
      {"1,\"abc\r\n2,3", ',', {{"1", "abc\n2,3"}}, {1}, true},
      {"1,5;2\r\n", ';', {{"1,5", "2"}}, {1}},
      {"a\tb,c\t\"d\te\"", '\t', {{"a", "b,c", "d\te"}}, {1}},
      {"\xEF\xBB\xBF" "co2,x\r\n1,2", ',', {{"co2", "x"}, {"1", "2"}}, {1, 2}},
      {"1\0,2\0\r\n"s, ',', {{"1", "2"}}, {1}},
      {"1,2\r\n\x1a" "3,4", ',', {{"1", "2"}}, {1}},
      {"\"" + longField + "\r\n" + longField + "\"", ',', {}, {}, false, 5},
      {"1," + std::string(32767, '9'), ',', {}, {}, false, 5},
  };
  for (const auto& c : cases) {
    const Records r = expectSameRecords(c.bytes, c.delimiter);
    EXPECT_EQ(r.error, c.error) << shown(c.bytes);
    if (c.error != 0) {
      EXPECT_EQ(r.line, 1) << shown(c.bytes);
      continue;
    }
    EXPECT_EQ(r.fields, c.fields) << shown(c.bytes);
    EXPECT_EQ(r.firstLines, c.firstLines) << shown(c.bytes);
    EXPECT_EQ(r.quoteOpen, c.quoteOpen) << shown(c.bytes);
  }
}

// The records of a JSON file of the conformance corpus: an array of flat
// objects of strings (or one such object), each as its keys and values in
// their order.
using JsonRecord = std::vector<std::pair<std::string, std::string>>;
class JsonRecords {
 public:
  explicit JsonRecords(std::string text) : t_(std::move(text)) {}
  std::vector<JsonRecord> parse() {
    std::vector<JsonRecord> records;
    if (peek() == '[') {
      ++i_;
      while (peek() != ']') {
        records.push_back(object());
        if (peek() == ',') ++i_;
      }
    } else {
      records.push_back(object());
    }
    return records;
  }

 private:
  char peek() {
    while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
    return i_ < t_.size() ? t_[i_] : '\0';
  }
  JsonRecord object() {
    JsonRecord r;
    peek();
    ++i_;  // {
    while (peek() != '}') {
      std::string key = string();
      peek();
      ++i_;  // :
      r.emplace_back(std::move(key), string());
      if (peek() == ',') ++i_;
    }
    ++i_;
    return r;
  }
  std::string string() {
    peek();
    ++i_;  // "
    std::string s;
    while (t_[i_] != '"') {
      if (t_[i_] != '\\') {
        s += t_[i_++];
        continue;
      }
      const char e = t_[i_ + 1];
      i_ += 2;
      if (e == 'n') s += '\n';
      else if (e == 'r') s += '\r';
      else if (e == 't') s += '\t';
      else if (e != 'u') s += e;
      else {
        const unsigned u = static_cast<unsigned>(std::stoul(t_.substr(i_, 4), nullptr, 16));
        i_ += 4;
        if (u < 0x80) {
          s += static_cast<char>(u);
        } else if (u < 0x800) {
          s += static_cast<char>(0xC0 | (u >> 6));
          s += static_cast<char>(0x80 | (u & 0x3F));
        } else {
          s += static_cast<char>(0xE0 | (u >> 12));
          s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
          s += static_cast<char>(0x80 | (u & 0x3F));
        }
      }
    }
    ++i_;
    return s;
  }
  std::string t_;
  size_t i_ = 0;
};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file of the csv-spectrum corpus splits into the header and the
// records its JSON twin holds. A line end inside quotes is kept as one LF,
// whichever it was: the corpus' CR LF there is compared as LF. The JSON of
// location_coordinates gives another phone number than its CSV holds (an
// erratum of the corpus): that one field is compared with the CSV's.
TEST_F(ValueSelectionTest, ConformanceCorpus) {
  const std::filesystem::path corpus =
      std::filesystem::path(KORVANEX_SOURCE_DIR) / "tests/files/csv-spectrum";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus / "csvs")) {
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    ++files;
    const Records r = expectSameRecords(fileText(entry.path()));
    std::vector<JsonRecord> expected =
        JsonRecords(fileText(corpus / "json" / (name + ".json"))).parse();
    ASSERT_EQ(r.error, 0);
    ASSERT_FALSE(r.quoteOpen);
    ASSERT_EQ(r.fields.size(), expected.size() + 1);
    for (size_t k = 0; k < expected.size(); ++k) {
      std::vector<std::string> keys, values;
      for (auto& [key, value] : expected[k]) {
        for (size_t at; (at = value.find("\r\n")) != std::string::npos;) value.erase(at, 1);
        if (name == "location_coordinates" && value == "1234567890") value = "2095257564";
        keys.push_back(key);
        values.push_back(value);
      }
      EXPECT_EQ(r.fields[0], keys);
      EXPECT_EQ(r.fields[k + 1], values);
    }
  }
  EXPECT_EQ(files, 12);
}

// Each kind of line that --skip-invalid leaves out, in a field and in
// lines read whole; a header is no value and no finding; a number too small
// for a Single is one number, and is kept.
TEST_F(ValueSelectionTest, LinesLeftOutByKind) {
  ValueSelection field;
  field.field = 2;
  field.header = true;
  field.skipInvalid = true;
  const ReadingOutcome f = expectSameSelection(
      "t,v\r\n1,2.5\r\n2,\r\n3,NA\r\n4,1 2\r\n5,7x\r\n6\r\n7,1E-50\r\n8,\"-4\"\r\n9,\"3\r\n",
      field);
  EXPECT_EQ(f.values, (std::vector<uint32_t>{std::bit_cast<uint32_t>(2.5f), 0u,
                                             std::bit_cast<uint32_t>(-4.0f)}));
  std::vector<std::string> findings;
  for (const std::string& e : f.events) {
    if (e != "poll" && e != "block") findings.push_back(e);
  }
  EXPECT_EQ(findings, (std::vector<std::string>{
                          "left out 3 1 ''", "left out 4 2 'NA'", "left out 5 4 '1 2'",
                          "left out 6 5 '7x'", "left out 7 6 '6'", "note 8 3 0x1.dee7a4ad4b81fp-167 '1E-50'",
                          "left out 10 7 '3'"}));
  // After the counts and sums: the lines of the values, then the lines read
  // and those left out.
  EXPECT_EQ(std::vector<uint32_t>(f.totals.begin() + 7, f.totals.end()),
            (std::vector<uint32_t>{2, 8, 9, 10, 6, 0}));

  ValueSelection whole;
  whole.skipInvalid = true;
  const ReadingOutcome w = expectSameSelection("Wert\r\n1\r\n\r\n2,5\r\n&H10\r\n", whole);
  EXPECT_EQ(w.values, (std::vector<uint32_t>{std::bit_cast<uint32_t>(1.0f),
                                             std::bit_cast<uint32_t>(16.0f)}));
  EXPECT_EQ(std::vector<uint32_t>(w.totals.begin() + 7, w.totals.end()),
            (std::vector<uint32_t>{2, 5, 5, 3, 0}));

  ValueSelection header;
  header.header = true;
  const ReadingOutcome h = expectSameSelection("name\r\n1\r\nx\r\n", header);
  EXPECT_EQ(h.values, (std::vector<uint32_t>{std::bit_cast<uint32_t>(1.0f), 0u}));
  EXPECT_EQ(std::vector<uint32_t>(h.totals.begin() + 7, h.totals.end()),
            (std::vector<uint32_t>{2, 3, 3, 0, 0}));
}

// A field by its name; a name the header does not hold reads no value and
// gives the header's names; a value beyond the array is error 9 at its
// line.
TEST_F(ValueSelectionTest, NamedFieldsAndTheMostValues) {
  ValueSelection named;
  named.fieldName = "v";
  named.header = true;
  const ReadingOutcome found = expectSameSelection("a,\"v\"\r\n1,2\r\n3,4\r\n", named);
  EXPECT_EQ(found.values, (std::vector<uint32_t>{std::bit_cast<uint32_t>(2.0f),
                                                 std::bit_cast<uint32_t>(4.0f)}));
  named.fieldName = "w";
  const ReadingOutcome missing = expectSameSelection("a,\"v\"\r\n1,2\r\n", named);
  EXPECT_TRUE(missing.values.empty());
  EXPECT_EQ(missing.totals.back(), 1u);

  ValueSelection first;
  first.field = 1;
  first.skipInvalid = true;
  for (const ReaderForm form : {ReaderForm::kLiteral, ReaderForm::kFast}) {
    const ReadingOutcome two = selectionOutcome("1\r\nNA\r\n2\r\n3\r\n4\r\n", first, form, 2);
    EXPECT_EQ(two.values.size(), 2u);
    EXPECT_EQ(two.error, 9);
    EXPECT_EQ(two.line, 4);
    EXPECT_EQ(two.step, "");
  }
}

// Random delimited text from the pieces of records and lines: both forms
// split it alike and take the same values, findings, polls and faults.
TEST_F(ValueSelectionTest, RandomRecordsAsTheLiteralReading) {
  const std::string_view pieces[] = {
      ",",   ";",  "\"", "\"\"", "\r\n", "\n", "\r", "\0"sv, " ", "\t", "NA", "1E39", "\x1a",
      "1 2", "x",  "-",  "1E-50", "&H1F", "12%", "1,5", "\xEF\xBB\xBF", "123456789.5", "\r\n\r\n"};
  std::mt19937 rng(33);
  for (int file = 0; file < 400; ++file) {
    std::string bytes;
    const int n = static_cast<int>(rng() % (file < 300 ? 40 : 3000));
    for (int i = 0; i < n; ++i) {
      if (rng() % 3 != 0) {
        bytes += std::to_string(rng() % 1000) + "," +
                 std::to_string(static_cast<int>(rng() % 2001) - 1000) + "." +
                 std::to_string(rng() % 100) + (rng() % 4 == 0 ? ",\"a, b\"" : "") + "\r\n";
      } else {
        bytes += pieces[rng() % std::size(pieces)];
      }
    }
    const char delimiter = file % 4 == 0 ? ';' : ',';
    expectSameRecords(bytes, delimiter);
    ValueSelection selection;
    selection.field = file % 3;
    selection.delimiter = delimiter;
    selection.header = file % 2 == 0;
    selection.skipInvalid = file % 5 < 3;
    if (file % 7 == 0) selection.fieldName = "1";
    expectSameSelection(bytes, selection, static_cast<int16_t>(file % 9 == 0 ? rng() % 50 : 16383));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace korvanex
