// The two input files: the totals file gives the expected number of
// values; an empty values file takes the no-values path.
#pragma once

namespace korvanex {

class Run;

inline constexpr const char* kTotalsFile = "KORVANEX.DAT";
inline constexpr const char* kValuesFile = "KORVANEX.WRT";

// Opens the values on channel 1 in mode "R" or "I": the values file, or
// the file or standard input of --values.
void openValues(Run& r, const char* mode);
// Sets expectedCount (0 without a usable totals file) and tells the
// report. A missing totals file is created empty.
void readTotalsFile(Run& r);
// Sets valueCount to the values file's length; an empty (or missing, then
// created) values file ends the run on the no-values path.
void checkValuesFile(Run& r);

}  // namespace korvanex
