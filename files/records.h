// Records of delimited text, as spreadsheets and databases write it: fields
// split at a delimiter, a field in double quotes holding delimiters, line
// ends and doubled quotes ("a ""b"", c" is a "b", c). The lines are those
// of readLine (CR LF, LF, CR or LF CR each end one; NULs dropped; a byte-
// order mark at the start passed over; error 5 for a line over 32,766
// bytes); a record whose quoted field is still open at its line's end
// goes on over the next line, the line end kept in the field as an LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/channels.h"
#include "files/value_reader.h"
#include "files/whole_lines.h"

namespace korvanex {

// The most fields a record is split into: further ones are neither split
// nor kept (as many as needed for a field, all of them for a header).
inline constexpr size_t kAllFields = static_cast<size_t>(-1);

// Two forms that split every record alike: the literal one takes each
// line byte by byte (readLineByteByByte); the fast one takes its lines as
// readLine does, and takeInBlock takes most records where they stand whole
// in the block read ahead (whole_lines.h), their fields left in place.
class RecordReader {
 public:
  RecordReader(Channels& channels, int channel, char delimiter,
               ReaderForm form = ReaderForm::kFast)
      : channels_(channels), channel_(channel), delimiter_(delimiter), form_(form) {}

  // Reads the next record and splits it into fields up to the field at
  // index last (from 0); false when no data is left. The faults are those
  // of readLine; line tells the line being read.
  bool next(size_t last, long& line);

  // The fast form's look at the next record where it stands whole in the
  // block read ahead, its quotes (if any) closed on its line: true, with
  // the record taken as next would take it and *field its field at index k
  // where that stands as it is in the block, or *present false when it has
  // fewer fields; *readable: the bytes readable from the field's start.
  // False, with nothing taken, for any other record.
  bool takeInBlock(size_t k, std::string_view* field, bool* present, size_t* readable);

  // A record that takeRecordsInBlock took: its line, and its field at k
  // as takeInBlock gives it.
  struct InPlace {
    std::string_view line;
    std::string_view field;
    uint32_t readable;
    bool present;
  };
  // Many records at once, each as takeInBlock takes it, up to most: those
  // that stand whole in a stretch of the block without a NUL, a Ctrl-Z or
  // three line-end bytes in a row, up to the first quote. How many it took,
  // into out; the first one's line is linesRead() before, plus 1.
  int takeRecordsInBlock(size_t k, InPlace* out, int most);

  long firstLine() const { return firstLine_; }  // of the record, from 1
  // The fields of the record that next took.
  size_t fieldCount() const { return fields_.size(); }
  std::string_view field(size_t k) const { return fields_[k]; }
  // How many bytes from the field's start may be read: its length.
  size_t readable(size_t k) const { return fields_[k].size(); }
  // The record's last quoted field was not closed before the data ended:
  // it holds everything from its quote on.
  bool quoteOpen() const { return quoteOpen_; }
  // The record's last line as read, for a message about a record without
  // the field.
  std::string_view lastLine() const { return inBlock_ ? blockLine_ : line_; }
  long linesRead() const { return lines_; }

 private:
  bool quotedInBlock(Channel& c, const WholeLine& whole, size_t k, std::string_view* field,
                     bool* present, size_t* readable);
  void takeInPlace(Channel& c, const WholeLine& whole, bool found, size_t start, size_t size,
                   std::string_view* field, bool* present, size_t* readable);
  void readLine();

  Channels& channels_;
  int channel_;
  char delimiter_;
  ReaderForm form_;
  Channel* block_ = nullptr;  // the channel, for the fast form's looks at its block
  long lines_ = 0;  // lines read so far
  long firstLine_ = 0;
  std::string line_;
  std::string copied_;        // the fields of a record split in copies
  std::vector<size_t> ends_;  // where each field ends in copied_
  std::vector<std::string_view> fields_;
  bool inBlock_ = false;  // the record was taken in the block, on blockLine_
  std::string_view blockLine_;
  bool quoteOpen_ = false;
};

}  // namespace korvanex
