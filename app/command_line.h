// The command line. Without arguments korvanex runs in the current
// directory; the options only say where to run, or ask for the usage or
// the version, as other command-line tools do.
#pragma once

#include <string>
#include <vector>

namespace korvanex {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  // Working directories to change to in order before the run (-C DIR; a
  // relative one counts from the one before).
  std::vector<std::string> directories;
  std::string error;  // for kUsageError: what was wrong, one line
};

// Reads argv[1..argc-1]:
//   (none) -> run here        --help -> help      --version -> version
//   -C DIR, -CDIR, --directory=DIR, --directory DIR -> run in DIR
//   anything else, an operand included -> usage error
// "--" ends the options; an operand behind it is still an error.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help; the usage of an error is the same text.
std::string usageText();

}  // namespace korvanex
