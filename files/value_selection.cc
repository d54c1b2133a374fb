#include "files/value_selection.h"

#include <algorithm>
#include <optional>

#include "files/line_reading.h"
#include "files/plain_numbers.h"
#include "files/records.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

// Takes the text of one record as a value, or leaves it out: the kind is
// examineLine's unless the record itself is at fault.
class Taker {
 public:
  Taker(const ValueSelection& selection, DecimalComma comma, ReaderForm form, ValueTotals totals,
        ReadingPlace place, SelectionFindings& findings, SelectedValues& out)
      : selection_(selection),
        comma_(comma),
        form_(form),
        totals_(totals),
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
    add(line, storeSingle(widenDouble(reading.value)));
  }

  // The values of the lines, as many as addValuesWithoutFault takes: how
  // many.
  int addWithoutFault(const long* lines, const double* values, int n) {
    const int taken = addValuesWithoutFault(totals_, values, n);
    out_.lines.insert(out_.lines.end(), lines, lines + taken);
    return taken;
  }

  // A value of the line, into the array and the totals.
  void add(long line, Single value) {
    place_.step = nullptr;
    if (!(totals_.valueCount < static_cast<Single>(totals_.values.upper()))) failRun(9);
    out_.lines.push_back(line);
    addToTotals(totals_, value, &place_.step);
  }

 private:
  const ValueSelection& selection_;
  DecimalComma comma_;
  ReaderForm form_;
  ValueTotals totals_;
  ReadingPlace place_;
  SelectionFindings& findings_;
  SelectedValues& out_;
};

// The short plain numbers of records that the fast form took in the block,
// scaled together (shortPlainValues) and added in their order before
// anything else is told or read.
class Batch {
 public:
  explicit Batch(Taker& taker, ReadingPlace place) : taker_(taker), place_(place) {}
  bool full() const { return n_ == kLinesPerPoll; }
  // text stays where it is until the batch is flushed: in the block.
  void add(long line, std::string_view text, uint64_t digits, uint8_t magnitude) {
    lines_[n_] = line;
    texts_[n_] = text;
    digits_[n_] = digits;
    magnitudes_[n_] = magnitude;
    values_[n_++] = 0.0;
  }
  void flush() {
    if (n_ == 0) return;
    shortPlainValues(digits_, magnitudes_, n_, values_);
    const int taken = taker_.addWithoutFault(lines_, values_, n_);
    // The one that ends the run, by addToTotals at its line; a short number
    // is within the range of a Single.
    for (int i = taken; i < n_; ++i) {
      place_.line = lines_[i];
      place_.text = texts_[i];
      taker_.add(lines_[i], static_cast<Single>(values_[i]));
    }
    place_.line = lines_[n_ - 1];
    n_ = 0;
  }

 private:
  Taker& taker_;
  ReadingPlace place_;
  int n_ = 0;
  long lines_[kLinesPerPoll];
  std::string_view texts_[kLinesPerPoll];
  uint64_t digits_[kLinesPerPoll];
  uint8_t magnitudes_[kLinesPerPoll];
  double values_[kLinesPerPoll];
};

}  // namespace

bool takeHeader(RecordReader& reader, const ValueSelection& selection, long& line,
                size_t* field, SelectedValues& out) {
  if (!selection.header && selection.fieldName.empty()) return true;
  if (!reader.next(kAllFields, line)) return false;
  if (selection.fieldName.empty()) return true;
  for (size_t k = 0; k < reader.fieldCount(); ++k) {
    if (reader.field(k) == selection.fieldName) {
      *field = k;
      return true;
    }
  }
  out.nameMissing = true;
  for (size_t k = 0; k < reader.fieldCount(); ++k) out.names.emplace_back(reader.field(k));
  return false;
}

void readLineInForm(Channels& channels, int channel, std::string& line, ReaderForm form) {
  if (form == ReaderForm::kLiteral) {
    readLineByteByByte(channels, channel, line);
  } else {
    readLine(channels, channel, line);
  }
}

SelectedValues readSelectedValues(Channels& channels, int channel, const ValueSelection& selection,
                                  DecimalComma comma, ValueTotals totals, ReadingPlace place,
                                  Poll& poll, SelectionFindings& findings, ReaderForm form) {
  SelectedValues out;
  Taker taker(selection, comma, form, totals, place, findings, out);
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
      if (channels.atEndOfFile(channel) != 0) break;
      place.line = ++out.linesRead;
      readLineInForm(channels, channel, line, form);
      if (selection.header && place.line == 1) continue;
      taker.take(place.line, line, line.size(), line, std::nullopt);
    }
    place.text = {};
    return out;
  }
  RecordReader reader(channels, channel, selection.delimiter, form);
  size_t field = selection.field - 1;
  pollNow();
  place.step = nullptr;
  if (!takeHeader(reader, selection, place.line, &field, out)) return out;
  Batch batch(taker, place);
  RecordReader::InPlace inPlace[kLinesPerPoll];
  // A record the fast form took in the block: a short plain number into
  // the batch, anything else to the taker.
  const auto takeInPlace = [&](long line, std::string_view text, bool present, size_t readable,
                               std::string_view shown) {
    uint64_t digits;
    uint8_t magnitude;
    if (present && readable >= 32 && shortPlainDigits(text.data(), text.size(), &digits, &magnitude)) {
      batch.add(line, text, digits, magnitude);
      return;
    }
    batch.flush();
    place.line = line;
    taker.take(line, present ? std::optional(text) : std::nullopt, readable, shown, std::nullopt);
  };
  for (;;) {
    if (records % kLinesPerPoll == 0) batch.flush();
    pollNow();
    place.text = {};
    place.step = nullptr;
    if (form == ReaderForm::kFast) {
      // Most records stand whole in the block with a short plain number:
      // taken in place, their numbers scaled and added many at once.
      // Against every record taken by next and read by the Taker, this
      // saves 0.82 ms of a whole run of a field of 16,383 records (1.63 ms,
      // bench runOfAField/columns:2): 50%. Of that, taking the records many
      // at a time up to the next poll (takeRecordsInBlock) rather than one
      // by one (takeInBlock) saves 0.05 ms (0.86 ms): 6%.
      const int most = static_cast<int>(kLinesPerPoll - (records - 1) % kLinesPerPoll);
      const long first = reader.linesRead() + 1;
      if (const int n = reader.takeRecordsInBlock(field, inPlace, most); n != 0) {
        for (int i = 0; i < n; ++i) {
          const RecordReader::InPlace& r = inPlace[i];
          takeInPlace(first + i, r.field, r.present, r.readable, r.line);
        }
        records += n - 1;
        continue;
      }
      std::string_view text;
      bool present = false;
      size_t readable = 0;
      if (reader.takeInBlock(field, &text, &present, &readable)) {
        takeInPlace(reader.firstLine(), text, present, readable, reader.lastLine());
        continue;
      }
    }
    batch.flush();
    if (!reader.next(field, place.line)) break;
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
