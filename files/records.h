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
  // block read ahead and holds no quote: true, with the record taken as
  // next would take it and *field its field at index k, or *present false
  // when it has fewer fields; *readable: the bytes readable from the
  // field's start. False, with nothing taken, for any other record.
  bool takeInBlock(size_t k, std::string_view* field, bool* present, size_t* readable);

  long firstLine() const { return firstLine_; }  // of the record, from 1
  // The fields of the record that next took.
  size_t fieldCount() const { return fields_.size(); }
  std::string_view field(size_t k) const { return fields_[k]; }
  // How many bytes from the field's start may be read, at least its length.
  size_t readable(size_t k) const {
    return inBlock_ ? static_cast<size_t>(blockEnd_ - fields_[k].data()) : fields_[k].size();
  }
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
  bool inBlock_ = false;  // the fields stand in the block, up to blockEnd_
  std::string_view blockLine_;
  const char* blockEnd_ = nullptr;
  bool quoteOpen_ = false;
};

}  // namespace korvanex
