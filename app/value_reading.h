// The values file, read twice: once to count its lines and size the values
// array, once to read the values and every running sum.
#pragma once

#include <string>
#include <string_view>

#include "app/input_files.h"
#include "app/run_state.h"
#include "files/value_selection.h"

namespace korvanex {

// valueCount = number of lines; values allocated 0..valueCount. 16,384 lines
// or more: error 9; 32,768 or more: error 6. With a selection of the values
// (--field, --header, --skip-invalid), the values it keeps are read here,
// with their lines, into an array of 16,383 (the 16,384th: error 9); none
// kept takes the no-values path, and false says that the run ends there.
bool countValueLines(const InputStage& r);
// values(1..n), valueSum, the running sums of the means, the counts; then
// the report is told the number of values.
void readValues(const InputStage& r);
// Takes one value: the next element of values, the counts and every running
// sum, each stored as a Single (an overflow is error 6, more values than
// the array holds error 9).
// a, when given, is told each step, for the words of an error.
void addValue(RunState& s, Single value, Activity* a = nullptr);

// The values file as messages name it: KORVANEX.WRT, the file named, or
// "standard input".
std::string valuesName(const InputStage& r);
// The lines that are not plain go to the run's findings, with the file the
// activity names.
class RunFindings final : public SelectionFindings {
 public:
  explicit RunFindings(const InputStage& r) : r_(r) {}
  void note(long line, std::string_view text, const LineReading& reading) override;
  void leftOut(long line, std::string_view text, LineKind kind) override;

 private:
  const InputStage& r_;
};
// After a selection of the values is read (the activity naming its file):
// a field name that the header lacks ends the run (status 2); none kept
// (anyValue false) takes the no-values path, and false says that the run
// ends there.
bool checkSelection(const InputStage& r, const SelectedValues& kept, bool anyValue);

}  // namespace korvanex
