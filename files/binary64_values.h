// The values of a file as binary64 numbers, every one correctly rounded from
// its text, as many as memory holds: the lines (or the selected field of
// each record) by the rules of the values file, told to the same findings,
// with no limit on their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "files/channels.h"
#include "files/line_findings.h"
#include "files/number_parsing.h"
#include "files/value_reader.h"
#include "files/value_selection.h"
#include "stats/poll.h"

namespace korvanex {

// Values in one block of memory that grows in place where the system can
// (realloc moves the pages of a large block without copying them), so that
// holding n values needs room for little more than n. Memory that runs
// short is the failure of an allocation: the new-handler is called, as
// operator new calls it, until it gives up.
class HeldValues {
 public:
  HeldValues() = default;
  HeldValues(HeldValues&& other) noexcept;
  HeldValues& operator=(HeldValues&& other) noexcept;
  ~HeldValues();
  void add(double x) {
    if (size_ == capacity_) grow();
    data_[size_++] = x;
  }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<double> values() { return {data_, size_}; }

 private:
  void grow();
  double* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// What the reading found: the values in file order and their counts, and
// what a selection (--field, --header, --skip-invalid) reads besides them.
struct Binary64Values {
  HeldValues values;
  uint64_t nonZeroCount = 0;
  uint64_t positiveCount = 0;
  // The lines read and left out, and a field name the header lacks; no
  // line of each value.
  SelectedValues selected;
};

// The kind and binary64 value of one line: examineLine's kinds, with the
// value of scanNumberBinary64, and too small where a number other than 0
// rounds to 0 in binary64 ("1E-400"; "1E-50" is plain). The faults are
// scanNumberBinary64's (error 6 beyond the binary64 range, error 13).
//   "2.5" -> plain 2.5   "1 2" -> spaced 12   "0.1x" -> trailing 0.1
LineReading examineLineBinary64(std::string_view line, DecimalComma comma);

// Every line (record) of the input channel up to the end of its data, its
// value or field read by examineLineBinary64, into out. A value a line
// without a selection, as readValueLines reads them; with one, the lines
// and fields that readSelectedValues takes, and the same left out. poll is
// called before the first line and before every kLinesPerPoll-th; findings
// is told each line that is not plain, in order. held tells how many values
// are held, for the words of an error: memory running short while they are
// held ends the run with error 7 through the new-handler. The other faults
// are those of readLine and examineLineBinary64, at the line where they
// arise, with place telling that line, its text and the step. Two forms
// that tell the same: the literal one reads every line byte by byte
// (readLineByteByByte); the fast one takes most lines where they stand
// whole in the block read ahead (whole_lines.h).
void readBinary64Values(Channels& channels, int channel, const ValueSelection& selection,
                        DecimalComma comma, ReadingPlace place, uint64_t& held, Poll& poll,
                        SelectionFindings& findings, Binary64Values& out,
                        ReaderForm form = ReaderForm::kFast);

}  // namespace korvanex
