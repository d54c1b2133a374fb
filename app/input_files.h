// The two input files: the totals file gives the expected number of
// values; an empty values file takes the no-values path.
#pragma once

#include "app/activity.h"
#include "app/reading_findings.h"
#include "app/report.h"
#include "app/run_options.h"
#include "app/run_state.h"
#include "files/channels.h"
#include "platform/platform.h"
#include "stats/poll.h"

namespace korvanex {

// The parts of the run that the reading of the input files uses: what the
// command line chose, the channels, the state it fills, what it is doing
// (for the words of an error), its findings, its report, the keyboard poll
// before each step, and the platform for its notes on standard error.
struct InputStage {
  const RunOptions& options;
  Channels& channels;
  RunState& state;
  Activity& activity;
  ReadingFindings& findings;
  Report& report;
  Poll& poll;
  Platform& platform;
};

inline constexpr const char* kTotalsFile = "KORVANEX.DAT";
inline constexpr const char* kValuesFile = "KORVANEX.WRT";

// Opens the values on channel 1 in mode "R" or "I": the values file, or
// the file or standard input of --values.
void openValues(const InputStage& r, const char* mode);
// Sets expectedCount (0 without a usable totals file) and tells the
// report. A missing totals file is created empty.
void readTotalsFile(const InputStage& r);
// Sets valueCount to the values file's length. An empty (or missing, then
// created) values file takes the no-values path: the report is told, the
// result files are made empty, and false says that the run ends here.
bool checkValuesFile(const InputStage& r);
// The run without values: the report is told, the result files are made
// empty.
void takeNoValuesPath(const InputStage& r);

}  // namespace korvanex
