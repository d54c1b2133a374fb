/*
 * Tells the user which lines were not read as plain numbers, on standard error and in a list kept
 * for a report. For each such line, note writes a message, counts it by kind or ends the run;
 * summarize then moves the counts into the list. One file name serves all counts, so summarize
 * must run before another file's lines are noted.
 */
#include "app/reading_findings.h"

#include "platform/platform.h"

namespace korvanex {

std::string findingMessage(std::string_view file, long line, std::string_view text,
                           const LineReading& reading, bool leftOut, bool binary64) {
  std::string m = "korvanex: ";
  m.append(quotedName(file)).append(":").append(std::to_string(line)).append(": '");
  // Quotes at most 40 bytes: a line of 41 shows its first 40 and the dots.
  m.append(shownText(text.substr(0, 40)));
  if (text.size() > 40) m += "...";
  m.append("' ").append(describeLineKind(reading.kind, binary64));
  if (leftOut) {
    m.append("; left out");
  } else {
    m.append("; read as ").append(readValueText(reading).view());
  }
  return m;
}

void ReadingFindings::note(std::string_view file, long line, std::string_view text,
                           const LineReading& reading, bool leftOut) {
  if (reading.kind == LineKind::kPlain) return;
  const FindingsMode mode = mode_;
  if (mode != FindingsMode::kSummary) {
    platform_.writeStderr(findingMessage(file, line, text, reading, leftOut, binary64_) + "\n");
  }
  if (mode == FindingsMode::kStrict) {
    // Recorded first, because refuse_ does not return.
    found_.push_back({std::string(file), reading.kind, 1, line, false});
    stop_ = Stop{std::string(file), line, reading.kind, std::string(text)};
    refuse_(kExitDataError);
  }
  file_ = file;
  Kind& k = kinds_[static_cast<size_t>(reading.kind)];
  // Later lines of the same kind only raise the count.
  if (k.count++ == 0) {
    k.firstLine = line;
    k.message = findingMessage(file, line, text, reading, leftOut, binary64_);
    k.leftOut = leftOut;
  }
}

void ReadingFindings::summarize() {
  // In the order of their first lines.
  for (;;) {
    Kind* first = nullptr;
    for (Kind& k : kinds_) {
      if (k.count > 0 && (first == nullptr || k.firstLine < first->firstLine)) first = &k;
    }
    if (first == nullptr) return;
    if (mode_ == FindingsMode::kSummary) {
      platform_.writeStderr(first->message + " (" + std::to_string(first->count) +
                             (first->count == 1 ? " such line)\n" : " such lines)\n"));
    }
    // The position in kinds_ gives back the kind, as note indexes by it.
    found_.push_back({file_, static_cast<LineKind>(first - kinds_.data()), first->count,
                      first->firstLine, first->leftOut});
    *first = Kind{};
  }
}

void ReadingFindings::refuse(const std::string& message, int status) {
  platform_.writeStderr(message.ends_with('\n') ? message : message + "\n");
  refuse_(status);
}

}  // namespace korvanex
