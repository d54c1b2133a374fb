#include "app/value_reading.h"

#include <algorithm>
#include <string>

#include "app/input_files.h"
#include "files/line_findings.h"
#include "files/value_reader.h"
#include "files/value_selection.h"
#include "app/command_line.h"
#include "platform/platform.h"

namespace korvanex {
namespace {

// The values file as messages name it.
std::string valuesName(const InputStage& r) { return valuesFileName(r.options); }

// The run's state as the reader keeps its totals.
ValueTotals totalsOf(RunState& s) {
  return {s.valueCount,    s.nonZeroCount,  s.positiveCount, s.valueSum,
          s.arithmeticSum, s.reciprocalSum, s.positiveSum,   s.values};
}

// The counts start at 0, each step polled.
void clearCounts(const InputStage& r) {
  RunState& s = r.state;
  r.poll();
  s.valueCount = 0;
  r.poll();
  s.nonZeroCount = 0;
  r.poll();
  s.positiveCount = 0;
  r.poll();
}

// A selection is read in one pass, each value kept into an array that
// holds as many as there may be: the count is that of the values it keeps.
bool selectValues(const InputStage& r) {
  RunState& s = r.state;
  clearCounts(r);
  s.values.allocate(kMostValueLines);
  r.poll();
  openValues(r, "I");
  Activity& a = r.activity;
  a.file = valuesName(r);
  s.selected = readSelection(r, totalsOf(s));
  return checkSelection(r, s.selected, !s.selected.lines.empty());
}

// A field name that the header lacks ends the run (status 2).
void refuseMissingName(const InputStage& r, const SelectedValues& kept) {
  if (!kept.nameMissing) return;
  std::string names;
  for (const std::string& n : kept.names) names += (names.empty() ? "'" : ", '") + shownText(n) + "'";
  r.findings.refuse("korvanex: " + quotedName(r.activity.file) + ":1: no field is named '" +
                        shownText(r.options.selection.fieldName) + "'; the header names " +
                        (names.empty() ? "none" : names) + "\n" + kTryHelp,
                    kExitUsage);
}

}  // namespace

void RunFindings::note(long line, std::string_view text, const LineReading& reading) {
  r_.findings.note(r_.activity.file, line, text, reading);
}

void RunFindings::leftOut(long line, std::string_view text, LineKind kind) {
  r_.findings.note(r_.activity.file, line, text, {kind, 0.0}, true);
}

bool checkSelection(const InputStage& r, const SelectedValues& kept, bool anyValue) {
  Activity& a = r.activity;
  refuseMissingName(r, kept);
  if (!anyValue) {
    r.platform.writeStderr("korvanex: " + quotedName(a.file) + ": no values: " +
                           (kept.leftOut > 0 ? "every line was left out (--skip-invalid)"
                                             : "there is no line after the header") +
                           "\n");
    a = {};
    takeNoValuesPath(r);
    return false;
  }
  a = {};
  return true;
}

std::string valuesFileName(const RunOptions& options) {
  return options.valuesFile.empty() ? kValuesFile : options.valuesName;
}

SelectedValues readSelection(const InputStage& r, ValueTotals totals) {
  Activity& a = r.activity;
  RunFindings findings(r);
  SelectedValues kept = readSelectedValues(r.channels, 1, r.options.selection, r.options.comma,
                                           totals, {a.line, a.text, a.step}, r.poll, findings);
  a.text = {};
  r.findings.summarize();
  r.poll();
  r.channels.close({1});
  refuseMissingName(r, kept);
  return kept;
}

bool countValueLines(const InputStage& r) {
  if (r.options.selection.selects()) return selectValues(r);
  RunState& s = r.state;
  r.poll();
  openValues(r, "I");
  // The values are read from the bytes the count reads; the length that
  // the check of the file took stands in valueCount.
  r.channels.keepBytes(1, static_cast<size_t>(s.valueCount));
  r.poll();
  s.valueCount = 0;
  r.activity.file = valuesName(r);
  r.activity.counting = true;
  countValueLines(r.channels, 1, s.valueCount, r.activity.line, r.poll);
  r.poll();
  // A file too long to keep is read again from the start.
  if (!r.channels.rewind(1)) r.channels.close({1});
  r.poll();
  // The first line that does not fit the array, should there be one.
  r.activity.line = kMostValueLines + 1;
  s.values.allocate(roundToInt16(widen(s.valueCount)));
  r.activity = {};
  return true;
}

void addValue(RunState& s, Single value, Activity* a) {
  ValueTotals t = totalsOf(s);
  addToTotals(t, value, a != nullptr ? &a->step : nullptr);
}

void readValueFile(const InputStage& r, ValueTotals totals) {
  Activity& a = r.activity;
  RunFindings findings(r);
  readValueLines(r.channels, 1, r.options.comma, totals, {a.line, a.text, a.step}, r.poll,
                 findings);
}

void readValues(const InputStage& r) {
  RunState& s = r.state;
  if (r.options.selection.selects()) {
    // Read with the count.
    r.report.valuesRead(s.valueCount, r.poll);
    return;
  }
  clearCounts(r);
  if (!r.channels.isOpen(1)) openValues(r, "I");
  r.activity.file = valuesName(r);
  readValueFile(r, totalsOf(s));
  r.activity = {};
  r.findings.summarize();
  r.poll();
  r.channels.close({1});
  r.report.valuesRead(s.valueCount, r.poll);
}

}  // namespace korvanex
