#include "files/records.h"

#include <cstring>

#include "files/line_reading.h"
#include "files/whole_lines.h"
#include "stats/fault.h"

namespace korvanex {

void RecordReader::readLine() {
  if (form_ == ReaderForm::kLiteral) {
    readLineByteByByte(channels_, channel_, line_);
  } else {
    korvanex::readLine(channels_, channel_, line_);
  }
}

bool RecordReader::splitInBlock(size_t last) {
  Channel& c = channels_.input(channel_);
  WholeLine whole;
  if (!peekWholeLine(c, &whole) || std::memchr(whole.text.data(), '"', whole.text.size()) != nullptr) {
    return false;
  }
  takeWholeLine(c, whole);
  inBlock_ = true;
  blockLine_ = whole.text;
  blockEnd_ = whole.text.data() + whole.readable;
  std::string_view rest = whole.text;
  while (fields_.size() <= last) {
    const size_t delimiter = rest.find(delimiter_);
    fields_.push_back(rest.substr(0, delimiter));
    if (delimiter == std::string_view::npos) break;
    rest.remove_prefix(delimiter + 1);
  }
  return true;
}

bool RecordReader::next(size_t last, long& line) {
  fields_.clear();
  inBlock_ = false;
  quoteOpen_ = false;
  if (channels_.atEndOfFile(channel_) != 0) return false;
  line = firstLine_ = ++lines_;
  if (form_ == ReaderForm::kFast && splitInBlock(last)) return true;
  copied_.clear();
  ends_.clear();
  readLine();
  size_t length = line_.size();  // of the record's lines
  // Every field is looked at, so that a quote open in any of them takes
  // the lines it spans; only those up to last are kept.
  size_t i = 0;  // where the next field begins in line_
  for (;;) {
    const bool keep = ends_.size() <= last;
    if (i < line_.size() && line_[i] == '"') {
      // Up to the closing quote, over as many lines as it takes.
      ++i;
      for (;;) {
        const size_t quote = line_.find('"', i);
        if (quote == std::string::npos) {
          if (keep) copied_.append(line_, i);
          if (channels_.atEndOfFile(channel_) != 0) {
            quoteOpen_ = true;
            if (keep) ends_.push_back(copied_.size());
            break;
          }
          if (keep) copied_ += '\n';
          line = ++lines_;
          readLine();
          // A record longer than the longest line, however many lines it
          // stands on, names its first line.
          length += line_.size() + 1;
          if (length > kLongestLine) {
            line = firstLine_;
            failRun(5);
          }
          i = 0;
          continue;
        }
        if (keep) copied_.append(line_, i, quote - i);
        i = quote + 1;
        if (i < line_.size() && line_[i] == '"') {
          if (keep) copied_ += '"';
          ++i;
          continue;
        }
        break;
      }
      if (quoteOpen_) break;
      // Bytes behind the closing quote belong to the field as they stand.
    }
    const size_t delimiter = line_.find(delimiter_, i);
    const size_t end = delimiter == std::string::npos ? line_.size() : delimiter;
    if (keep) {
      copied_.append(line_, i, end - i);
      ends_.push_back(copied_.size());
    }
    if (delimiter == std::string::npos) break;
    i = delimiter + 1;
  }
  for (size_t k = 0, from = 0; k < ends_.size(); from = ends_[k++]) {
    fields_.push_back(std::string_view(copied_).substr(from, ends_[k] - from));
  }
  line = firstLine_;
  return true;
}

}  // namespace korvanex
