// What the run is doing, for the English words on standard error that say
// what a fatal error met and where: a line of an input file, or a step of
// a computation. Stages set it; an error outside a file says nothing more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "files/value_reader.h"

namespace korvanex {

// The steps of reading that an error's words tell apart from the rest,
// known by their address (one array each, whatever the translation unit).
inline constexpr const char* kStoringValue = kValueStep;
inline constexpr const char* kStoringInArray = kArrayStep;

struct Activity {
  const char* step = nullptr;  // "the harmonic mean", "the value", ...
  std::string file;            // the input file being read, as messages name it
  long line = 0;               // its line, from 1; 0: none
  std::string_view text;       // the line as read
  bool counting = false;       // lines counted, not yet read
  // --accurate: the values are binary64 numbers, this many held so far.
  bool binary64 = false;
  uint64_t held = 0;
};

}  // namespace korvanex
