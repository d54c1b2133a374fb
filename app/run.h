// One run of the program, from start to end: the platform it is handed, its
// console and channels, what it has found so far, the report it tells and
// the way it ends. The stages take it. Nothing of a run lives outside it
// but the one pointer to the active run, through which a fault raised deep
// in the arithmetic (failRun) and a failed allocation reach its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/accurate_stage.h"
#include "app/activity.h"
#include "app/input_files.h"
#include "app/reading_findings.h"
#include "app/report.h"
#include "app/run_options.h"
#include "app/run_state.h"
#include "files/channels.h"
#include "platform/platform.h"
#include "stats/accurate_stats.h"
#include "stats/poll.h"
#include "textout/printing.h"

namespace korvanex {

class Run;

// The keyboard poll of a run, as the statistics and the report are handed
// it.
class KeyboardPoll : public Poll {
 public:
  explicit KeyboardPoll(Run& run) : run_(run) {}
  void operator()() override;

 private:
  Run& run_;
};

// The refusal of a run, as its findings are handed it.
class RunRefusal final : public Refusal {
 public:
  explicit RunRefusal(Run& run) : run_(run) {}
  void operator()(int status) override;

 private:
  Run& run_;
};

class Run {
 public:
  // A run on the platform, with the report that make makes. It is the
  // active run from here on: faults and a failed allocation end it.
  explicit Run(Platform& platform, MakeReport make = makeGermanReport, RunOptions options = {});
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The whole run, the stages in order; ends through end, fail or
  // breakOff, never returns.
  [[noreturn]] void run();

  // Runs before every elementary step: a pending break ends the run, a
  // pause holds it until another key (a break during a pause only ends the
  // pause).
  void poll();
  // The three ways a run ends, each closing the files and ending the
  // process with its status: by the error (1..255, or a message id) found
  // at the place in the source; by a break from the keyboard ("*Unterbrochen*",
  // status 130); normally (status 0, unless the report could not be
  // written). Never return.
  [[noreturn]] void fail(uint16_t error, const char* file, unsigned line);
  [[noreturn]] void breakOff();
  [[noreturn]] void end();
  // Ends the run with the status after what it has said on standard error,
  // as an error does, but with no message line and no key to wait for.
  [[noreturn]] void refuse(int status);

  Platform& platform;
  const RunOptions options;
  TextStorage texts;
  Console console;
  Channels channels;
  RunState state;
  KeyboardPoll keyboard{*this};
  Activity activity;

 private:
  RunRefusal refusal_{*this};

 public:
  ReadingFindings findings{options.findings, platform, refusal_};

  Report& report() { return *report_; }
  // The error that ended the run first.
  const RunError& firstError() const { return firstError_; }
  // The run that faults and a failed allocation end; none before the
  // first run is made and after it is gone.
  static Run* active() { return active_; }

 private:
  friend void onMemoryExhausted();
  static Run* active_;
  void beginEnding(uint16_t reason, int status);
  // Tells the report the accurate statistics of the stored values, once,
  // when the values were read and only when it asks for them: of the
  // sorted values, with the trimmed
  // means' levels known, before the geometric mean merges them away; or
  // at the end of a run that ends before that, of the values as they
  // stand (sorted false).
  void tellAccurateStatistics(bool sorted);
  // --accurate: the values as binary64 numbers and their statistics, from
  // the values file on; ends the run.
  [[noreturn]] void runAccurately(const InputStage& input);
  AccurateRun accurate_;
  [[noreturn]] void finish(bool awaitsKey = true);

  std::unique_ptr<Report> report_;
  RunError firstError_;
  uint16_t lastError_ = 0;
  int exitStatus_ = -1;  // fixed by the first ending
  bool keyboardStarted_ = false;
  bool valuesRead_ = false;  // every value of the file is stored
  bool accurateTold_ = false;
  // Given back when memory runs out, so that the ending has room for its
  // message line, the closing of the files and the terminal.
  void* memoryReserve_ = nullptr;
  bool memoryExhausted_ = false;
};

}  // namespace korvanex
