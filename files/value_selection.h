// Values out of a file that holds more than a column of plain numbers: a
// field of delimited text (CSV), a header line, and lines that are not one
// number left out instead of read as 0.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/channels.h"
#include "files/line_findings.h"
#include "files/number_parsing.h"
#include "files/records.h"
#include "files/value_reader.h"
#include "stats/numeric.h"
#include "stats/poll.h"

namespace korvanex {

struct ValueSelection {
  bool header = false;    // the first line (record) names the fields; no value
  size_t field = 0;       // the values are this field of each record, from 1
  std::string fieldName;  // or the field under this name in the header
  char delimiter = ',';
  bool skipInvalid = false;  // a line that is not one number is left out
  // Whether the file is read otherwise than a line per value.
  bool selects() const { return header || field != 0 || !fieldName.empty() || skipInvalid; }
  bool records() const { return field != 0 || !fieldName.empty(); }
};

// Whether --skip-invalid leaves a line of this kind out: every line that is
// not one number. A number too small for a Single is one, and is kept.
constexpr bool leftOutAsInvalid(LineKind kind) {
  return kind != LineKind::kPlain && kind != LineKind::kTooSmall;
}

// What the reading of a selection found besides the values: the line each
// value stands on, in file order (value k, from 1, at lines[k - 1]).
struct SelectedValues {
  std::vector<long> lines;
  long linesRead = 0;  // the header's included
  long leftOut = 0;    // lines (records) left out
  // The header's fields, when the field named is not among them.
  std::vector<std::string> names;
  bool nameMissing = false;
};

// Told each line that is not one plain number: read as reading says, or
// left out.
class SelectionFindings : public FindingSink {
 public:
  virtual void leftOut(long line, std::string_view text, LineKind kind) = 0;
};

// The header of a selection of records, where it has one (--header, a
// field by name): read from the reader, and the field's index (from 0) into
// *field when a name chooses it. False when no data is left, or when the
// header does not hold the name: then out's nameMissing and names tell so.
bool takeHeader(RecordReader& reader, const ValueSelection& selection, long& line,
                size_t* field, SelectedValues& out);

// The next line of the channel as readLine takes it, in the form's way.
void readLineInForm(Channels& channels, int channel, std::string& line, ReaderForm form);

// Every record of the input channel, the values chosen by selection added
// to the totals (which start where the caller set them) as readValueLines
// adds them; a value beyond the end of the array is error 9 at its line,
// with no step. poll is called before the first record and before every
// kLinesPerPoll-th. A field name that the header does not hold sets
// nameMissing and the names, and reads no value. The other faults are those
// of readLine, of examineLine and of addToTotals, at the record's first
// line, with place telling that line, the field's text and the step. The
// two forms give the same values, findings, polls and faults: the literal
// one reads every line byte by byte and every number by
// examineLineByteByByte; the fast one splits most records where they stand
// in the block read ahead (RecordReader) and reads their plain numbers as
// the fast form of the values reader does.
SelectedValues readSelectedValues(Channels& channels, int channel, const ValueSelection& selection,
                                  DecimalComma comma, ValueTotals totals, ReadingPlace place,
                                  Poll& poll, SelectionFindings& findings,
                                  ReaderForm form = ReaderForm::kFast);

}  // namespace korvanex
