// The two input files: the totals file gives the expected number of
// values; an empty values file takes the no-values path.
#pragma once

#include <array>

#include "app/run_state.h"

namespace korvanex {

inline constexpr const char* kTotalsFile = "KORVANEX.DAT";
inline constexpr const char* kValuesFile = "KORVANEX.WRT";

// The fifteen result files, in the order in which they are created and
// written.
inline constexpr std::array<const char*, 15> resultFiles = {
    "KORVANEX.ARI", "KORVANEX.GEO", "KORVANEX.HAR", "KORVANEX.QRA", "KORVANEX.QRB",
    "KORVANEX.QR1", "KORVANEX.QR2", "KORVANEX.QR3", "KORVANEX.STA", "KORVANEX.STB",
    "KORVANEX.STU", "KORVANEX.STV", "KORVANEX.ALL", "KORVANEX.ANZ", "KORVANEX.SUM"};

// Sets expectedCount (0 without a usable totals file) and prints
// "Gesamtwerte:". A missing totals file is created empty.
void readTotalsFile(RunState& s);
// Sets valueCount to the values file's length; an empty (or missing, then
// created) values file ends the run on the no-values path.
void checkValuesFile(RunState& s);
// Every result file exists afterwards with length 0.
void createEmptyResultFiles();

}  // namespace korvanex
