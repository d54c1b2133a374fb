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
#include "platform/platform.h"

namespace korvanex {

enum class FindingsMode : uint8_t {
  kSummary,  // one line per kind and file: the first such line, how many
  kEvery,    // --check: every such line
  kStrict,   // --strict: the first such line ends the run, status 65
};

inline constexpr int kExitDataError = 65;

// How the findings end a run under --strict: the run's refusal, which ends
// it with the status after what standard error has said, and never
// returns.
class Refusal {
 public:
  virtual void operator()(int status) = 0;

 protected:
  ~Refusal() = default;
};

class ReadingFindings {
 public:
  // Says the findings on the platform's standard error as mode asks, and
  // under kStrict ends the run through refuse.
  ReadingFindings(FindingsMode mode, Platform& platform, Refusal& refuse)
      : mode_(mode), platform_(platform), refuse_(refuse) {}

  // The line of the file was read as reading says. In kEvery it is said at
  // once; in kStrict, when it is no plain line, it ends the run.
  // leftOut: --skip-invalid left the line out instead (never under
  // kStrict).
  void note(std::string_view file, long line, std::string_view text,
            const LineReading& reading, bool leftOut = false);
  // Ends the run with status, after message (one line) on standard error:
  // for a file that cannot be read as the command line asks.
  void refuse(const std::string& message, int status);
  // In kSummary: for each kind found in the file, its first line and how
  // many there were; then the file's findings are forgotten.
  void summarize();
  // --accurate: the values are binary64 numbers, and a number too small
  // is one too small for them.
  void readBinary64() { binary64_ = true; }

  // What the files held, kind by kind, once summarized: for a report.
  struct Found {
    std::string file;
    LineKind kind;
    long count;
    long firstLine;
    bool leftOut;  // left out by --skip-invalid, not read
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
  FindingsMode mode_;
  bool binary64_ = false;
  Platform& platform_;
  Refusal& refuse_;
  struct Kind {
    long count = 0;
    long firstLine = 0;
    std::string message;  // of the first line
    bool leftOut = false;
  };
  std::array<Kind, kLineKinds> kinds_{};
  std::string file_;
  std::vector<Found> found_;
  std::optional<Stop> stop_;
};

// "korvanex: KORVANEX.WRT:1: 'Wert' holds no number; read as 0", without
// the line end.
// "korvanex: data.csv:2: 'NA' holds no number; left out" when leftOut.
// With binary64, a number too small is one too small for a double.
std::string findingMessage(std::string_view file, long line, std::string_view text,
                           const LineReading& reading, bool leftOut = false,
                           bool binary64 = false);

}  // namespace korvanex
