// The command line. Without arguments korvanex runs in the current
// directory on its own files; the options say where to run, where the
// values and the expected total come from, what to leave out, or ask for
// the usage or the version, as in other command-line tools.
#pragma once

#include <string>
#include <vector>

#include "app/run_options.h"

namespace korvanex {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  // Working directories to change to in order before the run (-C DIR; a
  // relative one counts from the one before).
  std::vector<std::string> directories;
  // What the options chose for the run: where the values and the expected
  // total come from (--values, --total), --no-result-files, --check or
  // --strict, --decimal-comma, --extra, --percentiles, --plot, and the
  // console's --encoding and --keep-screen or --clear-screen. A --values file
  // stands as given; main makes it count from the starting directory.
  RunOptions run;
  bool quiet = false;             // -q, --quiet: no report on standard output
  std::string format = "report";  // --format: report, json or tsv
  bool formatGiven = false;       // --format was given
  std::string language = "de";    // --lang: de or en, the report's
  std::string error;           // for kUsageError: what was wrong, one line
};

// Reads argv[1..argc-1] as GNU tools do (getopt_long: long options may be
// abbreviated, take their value as --opt=VALUE or --opt VALUE, short ones
// may be bundled, "--" ends the options):
//   (none) -> run here        -h, --help -> help      --version -> version
//   -C DIR, -CDIR, --directory=DIR, --directory DIR -> run in DIR
//   --values=FILE, --total=N, --no-result-files, -q, --quiet, --check,
//   --strict, --decimal-comma, --format=report|json|tsv, --extra,
//   --percentiles=P,..., --plot, --lang=de|en, --encoding=cp437|utf-8,
//   --keep-screen, --clear-screen (--lang=en: utf-8 and --keep-screen
//   unless given), --outliers, --compare=FILE, --confidence=P (80 to 99.9;
//   with --compare), --pooled (with --compare)
//   anything else, an operand included -> usage error; so are options that
//   cancel each other (-q with what it would show: --format, --extra,
//   --plot, --percentiles, --lang, --encoding, --keep-screen,
//   --clear-screen, --outliers or --compare; --plot with --format=tsv;
//   --lang or --encoding with a document; the values and --compare both
//   from standard input)
CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help.
std::string usageText();
// What a usage error writes on standard error after its one line.
inline constexpr const char* kTryHelp = "Try 'korvanex --help'.\n";
// The status of a wrong command line.
inline constexpr int kExitUsage = 2;

}  // namespace korvanex
