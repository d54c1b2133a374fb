// korvanex: summarises the column of values in KORVANEX.WRT of the current
// directory, or of the one that -C names.
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/run.h"
#include "app/run_end.h"
#include "files/channels.h"
#include "platform/posix_platform.h"

namespace {

// Writes the text of --help or --version and ends; a failed write is a
// failed run, as for the report.
[[noreturn]] void answer(korvanex::Platform& p, const std::string& text) {
  korvanex::FileError e =
      p.writeStdout(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  if (!e) e = p.flushStdout();
  if (!e || e.fault == korvanex::FileFault::kClosedByReader) p.exitProcess(0);
  p.exitProcess(korvanex::fileErrorOf(korvanex::FileCall::kTransfer, e.fault));
  std::abort();  // exitProcess does not return
}

// Before the run exists, a failed allocation (the command line, the run
// itself) is a start that had no memory.
korvanex::Platform* startingPlatform = nullptr;
void onStartWithoutMemory() { korvanex::failStartup(*startingPlatform); }

}  // namespace

int main(int argc, char** argv) {
  using korvanex::CommandLine;
  // A standard stream closed at start would be taken by the first file the
  // run opens, and a message meant for it written into that file.
  korvanex::PosixPlatform::openClosedStandardStreams();
  static korvanex::PosixPlatform platform;
  // Before anything is allocated, the command line included: a failed
  // allocation then ends the process with status 7 instead of an abort.
  startingPlatform = &platform;
  std::set_new_handler(onStartWithoutMemory);
  const CommandLine command = korvanex::parseCommandLine(argc, argv);
  switch (command.action) {
    case CommandLine::Action::kHelp:
      answer(platform, korvanex::usageText());
    case CommandLine::Action::kVersion:
      answer(platform, std::string("korvanex ") + korvanex::kVersion + "\n");
    case CommandLine::Action::kUsageError:
      platform.writeStderr("korvanex: " + command.error + "\n" + korvanex::kTryHelp);
      platform.exitProcess(korvanex::kExitUsage);
    case CommandLine::Action::kRun:
      break;
  }
  const std::string startDirectory = platform.currentDirectory();
  for (const std::string& directory : command.directories) {
    if (const korvanex::FileError e = platform.changeDirectory(directory)) {
      platform.writeStderr(korvanex::fileMessage(directory, e.reason));
      platform.exitProcess(korvanex::kExitUsage);
    }
  }
  korvanex::RunOptions options = command.run;
  // A file named on the command line counts from the directory the
  // program was started in, also when -C runs it in another.
  const auto fromStart = [&startDirectory](std::string& file) {
    if (!file.empty() && file != "-" && file[0] != '/') file = startDirectory + "/" + file;
  };
  fromStart(options.valuesFile);
  fromStart(options.compareFile);
  if (!options.valuesFile.empty()) platform.takeValuesFrom(options.valuesFile);
  if (!options.compareFile.empty()) platform.takeValuesFrom(options.compareFile);
  const korvanex::MakeReport report = command.quiet              ? korvanex::makeQuietReport
                                      : command.format == "json" ? korvanex::makeJsonReport
                                      : command.format == "tsv"  ? korvanex::makeTsvReport
                                      : command.language == "en" ? korvanex::makeEnglishReport
                                                                 : korvanex::makeGermanReport;
  // The run from malloc, as even a thrown bad_alloc needs memory; the run
  // installs its own handler of a failed allocation.
  void* memory = std::malloc(sizeof(korvanex::Run));
  if (memory == nullptr) korvanex::failStartup(platform);
  (new (memory) korvanex::Run(platform, report, std::move(options)))->run();
}
