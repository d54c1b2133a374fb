// The values file, read twice: once to count its lines and size the values
// array, once to read the values and every running sum.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/input_files.h"
#include "app/run_state.h"
#include "files/value_reader.h"
#include "files/value_selection.h"

namespace korvanex {

// The most values the array holds.
inline constexpr long kMostValueLines = 16383;

// The values file as messages name it: KORVANEX.WRT, or the name of
// --values.
std::string valuesFileName(const RunOptions& options);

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

// Reads every line of the open channel 1 into totals by the run's options,
// as the values are read, each line that is not one plain number told to
// the findings as a line of r.activity.file.
void readValueFile(const InputStage& r, ValueTotals totals);
// Reads the selection of the run's options (--field, --header,
// --skip-invalid) from the open channel 1 into totals, whose array holds
// kMostValueLines, each line that is not one plain number told to the
// findings as a line of r.activity.file; then summarizes the findings and
// closes the channel. A field name that the header does not hold ends the
// run (status 2) after a line on standard error.
SelectedValues readSelection(const InputStage& r, ValueTotals totals);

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

// The line of the values file that the value at index (from 0, in the
// order read) came from: with a selection, the line the reading kept for
// it; otherwise every line is a value, so index + 1.
inline long lineOfValue(const RunState& s, size_t index) {
  return index < s.selected.lines.size() ? s.selected.lines[index] : static_cast<long>(index) + 1;
}

}  // namespace korvanex
