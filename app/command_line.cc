#include "app/command_line.h"

#include <string_view>

namespace korvanex {
namespace {

CommandLine usageError(std::string error) {
  CommandLine c;
  c.action = CommandLine::Action::kUsageError;
  c.error = std::move(error);
  return c;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine c;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      return usageError("unexpected operand '" + std::string(arg) + "'");
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      c.action = CommandLine::Action::kHelp;
      return c;
    } else if (arg == "--version") {
      c.action = CommandLine::Action::kVersion;
      return c;
    } else if (arg == "-C" || arg == "--directory") {
      if (i + 1 >= argc)
        return usageError("option '" + std::string(arg) + "' needs a directory");
      c.directories.emplace_back(argv[++i]);
    } else if (arg.starts_with("--directory=")) {
      c.directories.emplace_back(arg.substr(12));
    } else if (arg.starts_with("-C")) {
      c.directories.emplace_back(arg.substr(2));
    } else {
      return usageError("unknown option '" + std::string(arg) + "'");
    }
  }
  for (const std::string& d : c.directories) {
    if (d.empty()) return usageError("an empty directory name");
  }
  return c;
}

const char* usageText() {
  return "Usage: korvanex [-C DIR]\n"
         "Summarises the column of values in KORVANEX.WRT in a German report on\n"
         "standard output and writes each result into a file of its own.\n"
         "\n"
         "Reads    KORVANEX.DAT (the expected number of values; optional)\n"
         "         KORVANEX.WRT (one value per line)\n"
         "Writes   KORVANEX.ARI .GEO .HAR .QRA .QRB .QR1 .QR2 .QR3 .STA .STB\n"
         "         .STU .STV .ALL .ANZ .SUM (one line each); creates a missing\n"
         "         input file empty\n"
         "\n"
         "  -C, --directory=DIR  use the files in DIR instead of the current directory\n"
         "      --help           show this help and exit\n"
         "      --version        show the version and exit\n"
         "\n"
         "Exit status: 0 when the run went through, the error number when an error\n"
         "ended it, 130 after Ctrl+C, 2 for a wrong command line.\n"
         "Full documentation: man korvanex\n";
}

}  // namespace korvanex
