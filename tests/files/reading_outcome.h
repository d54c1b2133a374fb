// Everything the reading of the values tells, taken from one form of it
// over given bytes: the values bit for bit, the counts and sums, the
// findings, the keyboard polls and the block reads' polls in their order,
// and the fault with the line, text and step it stood at; and the same of
// the count of the lines. The differential test and the fuzz target compare
// the two forms by it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "files/value_reader.h"
#include "files/value_selection.h"
#include "platform/fake_platform.h"
#include "stats/fault.h"

namespace korvanex {

struct ReadingOutcome {
  std::vector<uint32_t> values;  // 1..count, as bits
  // valueCount, nonZeroCount, positiveCount, valueSum, arithmeticSum,
  // reciprocalSum, positiveSum, as bits.
  std::vector<uint32_t> totals;
  // "poll", "block", "note LINE KIND VALUE 'TEXT'" and "left out LINE KIND
// 'TEXT'", in order.
  std::vector<std::string> events;
  int error = 0;  // 0: the data ended
  long line = 0;
  std::string text;
  std::string step;
  bool operator==(const ReadingOutcome&) const = default;
};

namespace reading_outcome {

// The place of the reading while a form runs, for the fault handler.
struct Watch {
  ReadingOutcome* outcome = nullptr;
  long line = 0;
  std::string_view text;
  const char* step = nullptr;
};
inline Watch watch;

struct Ended {};

// Takes the place as the fault finds it: the text may live in the reader.
inline void onFault(uint16_t error, const char*, unsigned) {
  watch.outcome->error = error;
  watch.outcome->line = watch.line;
  watch.outcome->text = std::string(watch.text);
  watch.outcome->step = watch.step != nullptr ? watch.step : "";
  throw Ended{};
}

class Log final : public Poll, public SelectionFindings {
 public:
  Log(std::vector<std::string>& events, const char* what) : events_(events), what_(what) {}
  void operator()() override { events_.push_back(what_); }
  void note(long line, std::string_view text, const LineReading& reading) override {
    char value[32];
    std::snprintf(value, sizeof value, "%a", reading.value);
    events_.push_back("note " + std::to_string(line) + " " +
                      std::to_string(static_cast<int>(reading.kind)) + " " + value + " '" +
                      std::string(text) + "'");
  }
  void leftOut(long line, std::string_view text, LineKind kind) override {
    events_.push_back("left out " + std::to_string(line) + " " +
                      std::to_string(static_cast<int>(kind)) + " '" + std::string(text) + "'");
  }

 private:
  std::vector<std::string>& events_;
  const char* what_;
};

}  // namespace reading_outcome

// What read does to bytes as the values file, on the run's channels (made
// on fake): the polls, findings and block reads it makes, and the fault
// with the line it stood at. read(log) reads channel 1, polling and noting
// its findings in log.
template <typename Read>
ReadingOutcome outcomeOf(FakePlatform& fake, Run& run, std::string_view bytes, Read read) {
  using namespace reading_outcome;
  ReadingOutcome out;
  fake.files[fake.directory + "/KORVANEX.WRT"] = std::string(bytes);
  Log polls(out.events, "poll");
  Log blocks(out.events, "block");
  run.channels.setReadPoll(&blocks);
  watch = Watch{};
  watch.outcome = &out;
  setFaultHandler(onFault);
  try {
    run.channels.open("I", 1, "KORVANEX.WRT");
    read(polls);
    out.line = watch.line;
  } catch (const Ended&) {
  }
  watch = {};
  run.channels.close({});
  run.channels.setReadPoll(&run.keyboard);
  return out;
}

// The totals a reading fills, from 0, with a values array of upper
// elements, and what they hold, into an outcome.
struct TotalsUnderTest {
  explicit TotalsUnderTest(int16_t upper) { values.allocate(upper); }
  ValueTotals totals() {
    return {count, nonZero, positive, sum, arithmetic, reciprocal, positiveSum, values};
  }
  void into(ReadingOutcome& out) {
    for (int i = 1; i <= elementCount(count) && i <= values.upper(); ++i) {
      out.values.push_back(std::bit_cast<uint32_t>(values[i]));
    }
    for (const Single t : {count, nonZero, positive, sum, arithmetic, reciprocal, positiveSum}) {
      out.totals.push_back(std::bit_cast<uint32_t>(t));
    }
  }
  Single count = 0, nonZero = 0, positive = 0, sum = 0, arithmetic = 0, reciprocal = 0,
         positiveSum = 0;
  SingleArray values;
};

// The form over bytes as the values file, with a values array of upper
// elements.
inline ReadingOutcome readingOutcome(FakePlatform& fake, Run& run, std::string_view bytes,
                                     ReaderForm form,
                                     DecimalComma comma = DecimalComma::kEndsNumber,
                                     int16_t upper = 16383) {
  using reading_outcome::watch;
  TotalsUnderTest t(upper);
  ReadingOutcome out = outcomeOf(fake, run, bytes, [&](reading_outcome::Log& polls) {
    readValueLines(run.channels, 1, comma, t.totals(), {watch.line, watch.text, watch.step},
                   polls, polls, form);
  });
  t.into(out);
  return out;
}

// The values, the counts and sums, the findings, the polls and the fault
// that a selection gives, by one form, into an array of upper elements;
// the values' lines, the count of lines read, of those left out and
// whether the name was missing follow the totals.
inline ReadingOutcome selectionOutcome(FakePlatform& fake, Run& run, std::string_view bytes,
                                     const ValueSelection& selection, ReaderForm form,
                                     int16_t upper = 16383) {
  using reading_outcome::watch;
  TotalsUnderTest t(upper);
  SelectedValues kept;
  ReadingOutcome out = outcomeOf(fake, run, bytes, [&](reading_outcome::Log& polls) {
    kept = readSelectedValues(run.channels, 1, selection, DecimalComma::kEndsNumber, t.totals(),
                              {watch.line, watch.text, watch.step}, polls, polls, form);
  });
  t.into(out);
  for (const long l : kept.lines) out.totals.push_back(static_cast<uint32_t>(l));
  out.totals.push_back(static_cast<uint32_t>(kept.linesRead));
  out.totals.push_back(static_cast<uint32_t>(kept.leftOut));
  out.totals.push_back(kept.nameMissing ? 1 : 0);
  return out;
}

// The count of the lines by the form over bytes as the values file, as an
// outcome with the count as its one total.
inline ReadingOutcome countingOutcome(FakePlatform& fake, Run& run, std::string_view bytes,
                                      ReaderForm form) {
  using reading_outcome::watch;
  Single count = 0;
  ReadingOutcome out = outcomeOf(fake, run, bytes, [&](reading_outcome::Log& polls) {
    countValueLines(run.channels, 1, count, watch.line, polls, form);
  });
  out.totals.push_back(std::bit_cast<uint32_t>(count));
  return out;
}

// The first difference of two outcomes, "" when there is none.
inline std::string firstDifference(const ReadingOutcome& a, const ReadingOutcome& b) {
  if (a.error != b.error || a.line != b.line || a.text != b.text || a.step != b.step) {
    return "ends: error " + std::to_string(a.error) + " line " + std::to_string(a.line) + " '" +
           a.text + "' step '" + a.step + "' against error " + std::to_string(b.error) +
           " line " + std::to_string(b.line) + " '" + b.text + "' step '" + b.step + "'";
  }
  if (a.values.size() != b.values.size()) {
    return "values: " + std::to_string(a.values.size()) + " against " +
           std::to_string(b.values.size());
  }
  for (size_t i = 0; i < a.values.size(); ++i) {
    if (a.values[i] != b.values[i]) {
      char s[64];
      std::snprintf(s, sizeof s, "value %zu: %08x against %08x", i + 1, a.values[i], b.values[i]);
      return s;
    }
  }
  if (a.totals != b.totals) {
    const char* names[] = {"valueCount",    "nonZeroCount",  "positiveCount", "valueSum",
                           "arithmeticSum", "reciprocalSum", "positiveSum"};
    for (size_t i = 0; i < a.totals.size(); ++i) {
      if (a.totals[i] != b.totals[i]) {
        char s[96];
        std::snprintf(s, sizeof s, "%s: %08x against %08x", names[i], a.totals[i], b.totals[i]);
        return s;
      }
    }
  }
  const size_t n = std::min(a.events.size(), b.events.size());
  for (size_t i = 0; i < n; ++i) {
    if (a.events[i] != b.events[i]) {
      return "event " + std::to_string(i) + ": " + a.events[i] + " against " + b.events[i];
    }
  }
  if (a.events.size() != b.events.size()) {
    return "events: " + std::to_string(a.events.size()) + " against " +
           std::to_string(b.events.size());
  }
  return "";
}

}  // namespace korvanex
