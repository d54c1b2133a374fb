#include "app/command_line.h"

#include "app/result_files.h"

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

std::string usageText() {
  // The result files as the table has them: the first name whole, the
  // others by their extension, in lines of at most 70 columns.
  std::string writes = "Writes   ";
  size_t lineStart = 0;
  for (const ResultFile& file : resultFiles) {
    const std::string_view name = file.name;
    const std::string_view item = &file == &resultFiles.front() ? name : name.substr(name.find('.'));
    if (writes.size() - lineStart + 1 + item.size() > 70) {
      writes += "\n        ";
      lineStart = writes.size() - 8;
    }
    if (&file != &resultFiles.front()) writes += ' ';
    writes += item;
  }
  return "Usage: korvanex [-C DIR]\n"
         "Summarises the column of values in KORVANEX.WRT in a German report on\n"
         "standard output and writes each result into a file of its own.\n"
         "\n"
         "Reads    KORVANEX.DAT (the expected number of values; optional)\n"
         "         KORVANEX.WRT (one value per line)\n" +
         writes +
         " (one line each); creates a missing\n"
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
