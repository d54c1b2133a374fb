// Lines read otherwise than written: a line that is not one plain number is
// read by the rules of the values file all the same, but standard error
// says so, with the file's name and the line's number, and the user can ask
// for every such line or for none to be taken.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/line_findings.h"

namespace korvanex {

class Run;

enum class FindingsMode : uint8_t {
  kSummary,  // one line per kind and file: the first such line, how many
  kEvery,    // --check: every such line
  kStrict,   // --strict: the first such line ends the run, status 65
};

inline constexpr int kExitDataError = 65;

class ReadingFindings {
 public:
  // The line of the file was read as reading says. In kEvery it is said at
  // once; in kStrict, when it is no plain line, it ends the run.
  void note(Run& r, std::string_view file, long line, std::string_view text,
            const LineReading& reading);
  // In kSummary: for each kind found in the file, its first line and how
  // many there were; then the file's findings are forgotten.
  void summarize(Run& r);

  // What the files held, kind by kind, once summarized: for a report.
  struct Found {
    std::string file;
    LineKind kind;
    long count;
    long firstLine;
  };
  const std::vector<Found>& found() const { return found_; }
  // With --strict, the line that ended the run; none otherwise.
  struct Stop {
    std::string file;
    long line = 0;
    LineKind kind = LineKind::kPlain;
    std::string text;  // the line as read
  };
  const std::optional<Stop>& stop() const { return stop_; }

 private:
  struct Kind {
    long count = 0;
    long firstLine = 0;
    std::string message;  // of the first line
  };
  std::array<Kind, 6> kinds_{};
  std::string file_;
  std::vector<Found> found_;
  std::optional<Stop> stop_;
};

// "korvanex: KORVANEX.WRT:1: 'Wert' holds no number; read as 0", without
// the line end.
std::string findingMessage(std::string_view file, long line, std::string_view text,
                           const LineReading& reading);

}  // namespace korvanex
