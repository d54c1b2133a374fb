// The report of the program's own: German lines on the console, a label, a
// number in its printed form and, for a statistic, its projected total in
// parentheses; the message line of an error in the words of the message
// table.
#pragma once

#include "app/report.h"
#include "textout/printing.h"

namespace korvanex {

class GermanReport : public Report {
 public:
  GermanReport(Console& console, TextStorage& texts) : console_(console), texts_(texts) {}

  void runBegins(Poll& step) override;
  void expectedTotal(Single expectedCount, Poll& step) override;
  void noValues() override;
  void valuesRead(Single valueCount, Poll& step) override;
  void statistic(Statistic which, Single value, const RunState& s, Poll& step) override;
  void sum(Single valueSum, Poll& step) override;
  void runFails(uint16_t error, const char* file, unsigned line) override;
  void runBroken() override;
  void keyAwaited() override;
  void keyTaken() override;
  FileFault outputFault() const override { return console_.stdoutFault(); }

 private:
  // Label and number in its printed form, then the new line.
  void plainLine(const char* label, Single number, Poll& step);

  Console& console_;
  TextStorage& texts_;
};

}  // namespace korvanex
