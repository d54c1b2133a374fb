// Fixture of the statistics tests: a run state holding given values, as
// value reading leaves it, and the labels of the report lines printed.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "tests/test_support.h"

namespace korvanex {

inline uint32_t bitsOf(Single x) { return std::bit_cast<uint32_t>(x); }

// values(1..n) = vals in this order, valueCount n, and the counts of the
// non-zero and positive values.
inline RunState stateWith(const std::vector<Single>& vals) {
  RunState s;
  const int n = static_cast<int>(vals.size());
  s.values.allocate(static_cast<int16_t>(n));
  for (int i = 0; i < n; ++i) {
    s.values[i + 1] = vals[static_cast<size_t>(i)];
    if (vals[static_cast<size_t>(i)] != 0.0f) s.nonZeroCount += 1.0f;
    if (vals[static_cast<size_t>(i)] > 0.0f) s.positiveCount += 1.0f;
  }
  s.valueCount = static_cast<Single>(n);
  s.geometricMean = 1;
  return s;
}

inline std::vector<Single> valuesOf(RunState& s) {
  const int n = s.values.upper();
  return std::vector<Single>(s.values.data() + 1, s.values.data() + 1 + n);
}

class StatsTest : public FakePlatformTest {
 protected:
  // The lines printed so far, each cut after its label's colon.
  std::vector<std::string> printedLabels() const {
    std::vector<std::string> labels;
    size_t start = 0;
    for (size_t end; (end = fake.stdoutBytes.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      const std::string line = fake.stdoutBytes.substr(start, end - start);
      labels.push_back(line.substr(0, line.find(':') + 1));
    }
    return labels;
  }
  // The printed lines themselves.
  std::vector<std::string> printedLines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = fake.stdoutBytes.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      lines.push_back(fake.stdoutBytes.substr(start, end - start));
    }
    return lines;
  }
  // The error with which fn ended the run (0 when it returned); the next
  // run of a stage starts afresh.
  int errorOf(const std::function<void()>& fn) {
    const int status = runEndsWith(fn);
    restart();
    return status < 0 ? 0 : status;
  }
};

}  // namespace korvanex
