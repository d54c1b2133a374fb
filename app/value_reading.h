// The values file, read twice: once to count its lines and size the values
// array, once to read the values and every running sum.
#pragma once

#include <cstddef>
#include <string>

#include "app/input_files.h"
#include "app/run_state.h"
#include "files/value_reader.h"

namespace korvanex {

// The most values the array holds.
inline constexpr long kMostValueLines = 16383;

// The values file as messages name it: KORVANEX.WRT, or the name of
// --values.
std::string valuesFileName(const RunOptions& options);

// valueCount = number of lines; values allocated 0..valueCount. 16,384 lines
// or more: error 9; 32,768 or more: error 6.
void countValueLines(const InputStage& r);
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

// The line of the values file that the value at index (from 0, in the
// order read) came from: every line is a value, so index + 1.
inline long lineOfValue(size_t index) { return static_cast<long>(index) + 1; }

}  // namespace korvanex
