#include "files/binary64_values.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <memory>
#include <optional>
#include <string>

#include "files/line_reading.h"
#include "files/records.h"
#include "files/whole_lines.h"

namespace korvanex {
namespace {

// Whether the digits of a decimal number's mantissa hold one other than 0:
// the number is not 0 although its value may round to 0. A radix form is 0
// only when it is written so.
bool mantissaIsNotZero(std::string_view number) {
  if (number.find('&') != std::string_view::npos) return false;
  for (const char c : number) {
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') return false;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

// Takes the text of one line or field as a value, or leaves it out.
class Taker {
 public:
  Taker(const ValueSelection& selection, DecimalComma comma, ReadingPlace place,
        SelectionFindings& findings, uint64_t& held, Binary64Values& out)
      : selection_(selection),
        comma_(comma),
        place_(place),
        findings_(findings),
        held_(held),
        out_(out) {}

  // text: the field's, or none when the record has no such field; shown:
  // the text to name a record without the field by.
  void take(long line, std::optional<std::string_view> text, std::string_view shown,
            std::optional<LineKind> recordFault) {
    place_.text = text.value_or(shown);
    place_.step = nullptr;
    LineReading reading{LineKind::kTooFewFields, 0.0};
    if (text) reading = examineLineBinary64(*text, comma_);
    if (recordFault) reading.kind = *recordFault;
    if (reading.kind != LineKind::kPlain) {
      if (selection_.skipInvalid && leftOutAsInvalid(reading.kind)) {
        findings_.leftOut(line, place_.text, reading.kind);
        ++out_.selected.leftOut;
        return;
      }
      findings_.note(line, place_.text, reading);
    }
    place_.step = kArrayStep;
    const double x = reading.value;
    out_.values.add(x);
    held_ = out_.values.size();
    if (x != 0) ++out_.nonZeroCount;
    if (x > 0) ++out_.positiveCount;
    place_.step = nullptr;
  }

 private:
  const ValueSelection& selection_;
  DecimalComma comma_;
  ReadingPlace place_;
  SelectionFindings& findings_;
  uint64_t& held_;
  Binary64Values& out_;
};

}  // namespace

HeldValues::HeldValues(HeldValues&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

HeldValues& HeldValues::operator=(HeldValues&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

HeldValues::~HeldValues() { std::free(data_); }

void HeldValues::grow() {
  // From 1 MiB on, by half again: a block that large is mapped on its own,
  // and grows without a copy.
  const size_t capacity = capacity_ == 0 ? size_t{1} << 17 : capacity_ + capacity_ / 2;
  for (;;) {
    if (void* p = std::realloc(data_, capacity * sizeof(double))) {
      data_ = static_cast<double*>(p);
      capacity_ = capacity;
      return;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) std::abort();
    handler();
  }
}

LineReading examineLineBinary64(std::string_view line, DecimalComma comma) {
  line = line.substr(0, line.find('\0'));
  const NumberScan scan = scanNumberBinary64(line, comma);
  const bool tooSmall = scan.value == 0 && mantissaIsNotZero(line.substr(0, scan.end));
  return {lineKindOf(line, scan, tooSmall), scan.value};
}

void readBinary64Values(Channels& channels, int channel, const ValueSelection& selection,
                        DecimalComma comma, ReadingPlace place, uint64_t& held, Poll& poll,
                        SelectionFindings& findings, Binary64Values& out, ReaderForm form) {
  Taker taker(selection, comma, place, findings, held, out);
  long records = 0;
  const auto pollNow = [&records, &poll] {
    if (records++ % kLinesPerPoll == 0) poll();
  };
  if (!selection.records()) {
    std::string line;
    for (;;) {
      pollNow();
      place.text = {};
      place.step = nullptr;
      if (form == ReaderForm::kFast && !(selection.header && out.selected.linesRead == 0)) {
        // A line that stands whole in the block read ahead is taken there,
        // as readLine would take it, without a copy: a whole run of 10^7
        // values in 942 ms instead of 1,108 ms (bench
        // accurateAgainstMinimal/10000000), 15%.
        Channel& c = channels.input(channel);
        if (WholeLine whole; peekWholeLine(c, &whole)) {
          takeWholeLine(c, whole);
          place.line = ++out.selected.linesRead;
          taker.take(place.line, whole.text, whole.text, std::nullopt);
          continue;
        }
      }
      if (channels.atEndOfFile(channel) != 0) break;
      place.line = ++out.selected.linesRead;
      readLineInForm(channels, channel, line, form);
      if (selection.header && place.line == 1) continue;
      taker.take(place.line, line, line, std::nullopt);
    }
  } else {
    RecordReader reader(channels, channel, selection.delimiter, form);
    size_t field = selection.field - 1;
    pollNow();
    place.step = nullptr;
    bool any = takeHeader(reader, selection, place.line, &field, out.selected);
    while (any) {
      pollNow();
      place.text = {};
      place.step = nullptr;
      if (!reader.next(field, place.line)) break;
      std::optional<std::string_view> text;
      if (field < reader.fieldCount()) text = reader.field(field);
      taker.take(reader.firstLine(), text, reader.lastLine(),
                 reader.quoteOpen() ? std::optional(LineKind::kOpenQuote) : std::nullopt);
    }
    out.selected.linesRead = reader.linesRead();
  }
  place.text = {};
}

}  // namespace korvanex
