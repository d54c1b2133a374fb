// The values file, read twice: once to count its lines and size the values
// array, once to read the values and every running sum.
#pragma once

#include "app/input_files.h"
#include "app/run_state.h"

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

}  // namespace korvanex
