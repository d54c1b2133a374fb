#include "files/value_selection.h"

#include <algorithm>
#include <optional>

#include "files/line_reading.h"
#include "files/plain_numbers.h"
#include "files/records.h"

namespace korvanex {
namespace {

// Takes the text of one record as a value, or leaves it out: the kind is
// examineLine's unless the record itself is at fault.
class Taker {
 public:
  Taker(const ValueSelection& selection, DecimalComma comma, ReaderForm form, ReadingPlace place,
        SelectionFindings& findings, SelectedValues& out)
      : selection_(selection),
        comma_(comma),
        form_(form),
        place_(place),
        findings_(findings),
        out_(out) {}

  // text: the field's, or none when the record has no such field; readable:
  // how many bytes from its start may be read. shown: the text to name a
  // record without the field by.
  void take(long line, std::optional<std::string_view> text, size_t readable,
            std::string_view shown, std::optional<LineKind> recordFault) {
    place_.text = text.value_or(shown);
    place_.step = nullptr;
    LineReading reading{LineKind::kPlain, 0.0};
    if (!text) {
      reading.kind = LineKind::kTooFewFields;
    } else if (form_ == ReaderForm::kLiteral) {
      reading = examineLineByteByByte(*text, comma_);
    } else if (recordFault || !plainLineValue(*text, readable, &reading.value)) {
      reading = examineLine(*text, comma_);
    }
    if (recordFault) reading.kind = *recordFault;
    if (reading.kind != LineKind::kPlain) {
      if (selection_.skipInvalid && leftOutAsInvalid(reading.kind)) {
        findings_.leftOut(line, place_.text, reading.kind);
        ++out_.leftOut;
        return;
      }
      findings_.note(line, place_.text, reading);
    }
    place_.step = kValueStep;
    out_.values.push_back(storeSingle(widenDouble(reading.value)));
    out_.lines.push_back(line);
  }

 private:
  const ValueSelection& selection_;
  DecimalComma comma_;
  ReaderForm form_;
  ReadingPlace place_;
  SelectionFindings& findings_;
  SelectedValues& out_;
};

// The field's index in the header, or none.
std::optional<size_t> fieldNamed(const RecordReader& header, std::string_view name) {
  for (size_t k = 0; k < header.fieldCount(); ++k) {
    if (header.field(k) == name) return k;
  }
  return std::nullopt;
}

}  // namespace

SelectedValues readSelectedValues(Channels& channels, int channel, const ValueSelection& selection,
                                  DecimalComma comma, size_t most, ReadingPlace place, Poll& poll,
                                  SelectionFindings& findings, ReaderForm form) {
  SelectedValues out;
  Taker taker(selection, comma, form, place, findings, out);
  long records = 0;
  const auto pollNow = [&records, &poll] {
    if (records++ % kLinesPerPoll == 0) poll();
  };
  if (!selection.records()) {
    // A value a line, as without a selection.
    std::string line;
    for (;;) {
      pollNow();
      place.text = {};
      place.step = nullptr;
      if (out.values.size() >= most || channels.atEndOfFile(channel) != 0) break;
      place.line = ++out.linesRead;
      if (form == ReaderForm::kLiteral) {
        readLineByteByByte(channels, channel, line);
      } else {
        readLine(channels, channel, line);
      }
      if (selection.header && place.line == 1) continue;
      taker.take(place.line, line, line.size(), line, std::nullopt);
    }
    place.text = {};
    return out;
  }
  RecordReader reader(channels, channel, selection.delimiter, form);
  size_t field = selection.field - 1;
  pollNow();
  if (selection.header || !selection.fieldName.empty()) {
    place.step = nullptr;
    if (!reader.next(kAllFields, place.line)) return out;
    if (!selection.fieldName.empty()) {
      const std::optional<size_t> named = fieldNamed(reader, selection.fieldName);
      if (!named) {
        out.nameMissing = true;
        for (size_t k = 0; k < reader.fieldCount(); ++k) out.names.emplace_back(reader.field(k));
        return out;
      }
      field = *named;
    }
  }
  for (;;) {
    pollNow();
    place.text = {};
    place.step = nullptr;
    if (out.values.size() >= most || !reader.next(field, place.line)) break;
    const long line = reader.firstLine();
    std::optional<std::string_view> text;
    size_t readable = 0;
    if (field < reader.fieldCount()) text = reader.field(field), readable = reader.readable(field);
    taker.take(line, text, readable, reader.lastLine(),
               reader.quoteOpen() ? std::optional(LineKind::kOpenQuote) : std::nullopt);
  }
  out.linesRead = reader.linesRead();
  place.text = {};
  return out;
}

}  // namespace korvanex
