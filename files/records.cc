#include "files/records.h"

#include <bit>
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

[[gnu::always_inline]] inline void RecordReader::takeInPlace(Channel& c, const WholeLine& whole, bool found, size_t start,
                               size_t size, std::string_view* field, bool* present,
                               size_t* readable) {
  takeWholeLine(c, whole);
  firstLine_ = ++lines_;
  inBlock_ = true;
  quoteOpen_ = false;
  blockLine_ = whole.text;
  *present = found;
  *field = found ? whole.text.substr(start, size) : std::string_view();
  *readable = found ? whole.readable - start : 0;
}

// Against such records taken by next, this saves 0.20 ms of a whole run of
// a field of 16,383 records where every seventh holds a quoted text (1.10
// ms, bench runOfAField/columns:3): 18%.
bool RecordReader::quotedInBlock(Channel& c, const WholeLine& whole, size_t k,
                                 std::string_view* field, bool* present, size_t* readable) {
  // The fields in turn as next splits them, while each quote closes in the
  // line; the field at k must be its bytes as they stand: unquoted, or
  // quoted with no quote inside and nothing behind the closing one.
  const std::string_view line = whole.text;
  size_t start = 0, size = 0;
  bool found = false;
  for (size_t i = 0, index = 0;; ++index) {
    size_t from = i, to = 0;
    bool inPlace = true;
    if (i < line.size() && line[i] == '"') {
      from = ++i;
      for (;;) {
        const size_t quote = line.find('"', i);
        if (quote == std::string_view::npos) return false;  // goes on over the next line
        to = quote;
        i = quote + 1;
        if (i < line.size() && line[i] == '"') {
          inPlace = false;
          ++i;
          continue;
        }
        break;
      }
    }
    const size_t delimiter = line.find(delimiter_, i);
    const size_t end = delimiter == std::string_view::npos ? line.size() : delimiter;
    if (index == k) {
      if (from != i) {
        if (!inPlace || end != i) return false;
      } else {
        to = end;
      }
      found = true;
      start = from;
      size = to - from;
    }
    if (delimiter == std::string_view::npos) break;
    i = delimiter + 1;
  }
  takeInPlace(c, whole, found, start, size, field, present, readable);
  return true;
}

int RecordReader::takeRecordsInBlock(size_t k, InPlace* out, int most) {
#if defined(__SSE2__)
  if (block_ == nullptr) block_ = &channels_.input(channel_);
  Channel& c = *block_;
  if (c.atEnd || c.passedNuls != 0) return 0;
  const uint8_t* b = c.buffer.data();
  const char* text = reinterpret_cast<const char*>(b);
  const uint32_t count = c.count;
  constexpr uint32_t kNone = static_cast<uint32_t>(-1);
  uint32_t start = c.position;  // of the record being split
  size_t delimiters = 0;
  uint32_t fieldStart = k == 0 ? start : kNone, fieldEnd = kNone;
  int taken = 0;
  // Sixty-four bytes at a time, their line ends (LineEndsOf64), quotes and
  // delimiters as bits. The records' fields come from the delimiters
  // between their line ends, in order.
  int quotedTaken = 0;  // of them, taken by quotedInBlock
  for (uint32_t chunk = start; taken < most && chunk + 66 <= count && start <= chunk + 1 &&
                               chunk + 64 - start <= kLongestLine;
       chunk += 64) {
    const LineEndsOf64 look(b + chunk);
    if (!look.byBits) break;
    const uint64_t from = start > chunk ? ~0ull << (start - chunk) : ~0ull;
    const uint64_t pairs = look.pairs(from);
    const uint64_t lineEnds = look.lineEnds(from);
    const uint64_t quotes = bytesEqualBits64(b + chunk, '"');
    const uint64_t delims = bytesEqualBits64(b + chunk, static_cast<uint8_t>(delimiter_));
    // Nothing from the first quote on: that record is takeInBlock's.
    const uint64_t quoted = quotes & from;
    const uint64_t before = quoted == 0 ? ~0ull : (1ull << std::countr_zero(quoted)) - 1;
    for (uint64_t events = (lineEnds | (delims & from)) & before; events != 0;
         events &= events - 1) {
      const int place = std::countr_zero(events);
      const uint32_t position = chunk + static_cast<uint32_t>(place);
      if (((lineEnds >> place) & 1) == 0) {
        if (fieldStart == kNone) {
          if (++delimiters == k) fieldStart = position + 1;
        } else if (fieldEnd == kNone) {
          fieldEnd = position;
        }
        continue;
      }
      if (taken == most) break;
      const bool present = fieldStart != kNone;
      const uint32_t end = fieldEnd != kNone ? fieldEnd : position;
      out[taken++] = {{text + start, position - start},
                      present ? std::string_view(text + fieldStart, end - fieldStart)
                              : std::string_view(),
                      present ? count - fieldStart : 0, present};
      start = position + 1 + static_cast<uint32_t>((pairs >> place) & 1);
      delimiters = 0;
      fieldStart = k == 0 ? start : kNone;
      fieldEnd = kNone;
    }
    if (quoted == 0) continue;
    // The record that holds the quote, as takeInBlock takes it where its
    // quotes close on its line; the chunks go on behind it.
    if (taken == most) break;
    c.position = start;
    WholeLine whole;
    std::string_view quotedField;
    bool present = false;
    size_t readable = 0;
    if (!peekWholeLine(c, &whole) ||
        !quotedInBlock(c, whole, k, &quotedField, &present, &readable)) {
      break;
    }
    out[taken++] = {whole.text, quotedField, static_cast<uint32_t>(readable), present};
    ++quotedTaken;
    start = c.position;
    delimiters = 0;
    fieldStart = k == 0 ? start : kNone;
    fieldEnd = kNone;
    chunk = start - 64;  // the next chunk begins at start
  }
  if (taken == 0) return 0;
  c.position = start;
  lines_ += taken - quotedTaken;
  firstLine_ = lines_;
  inBlock_ = true;
  quoteOpen_ = false;
  blockLine_ = out[taken - 1].line;
  return taken;
#else
  static_cast<void>(k);
  static_cast<void>(out);
  static_cast<void>(most);
  return 0;
#endif
}

bool RecordReader::takeInBlock(size_t k, std::string_view* field, bool* present,
                               size_t* readable) {
#if defined(__SSE2__)
  if (block_ == nullptr) block_ = &channels_.input(channel_);
  Channel& c = *block_;
  if (c.atEnd || c.passedNuls != 0) return false;
  const uint8_t* b = c.buffer.data() + c.position;
  const size_t available = c.count - c.position;
  // Sixteen bytes at a time, up to the first NUL, line end or Ctrl-Z: the
  // line's end as peekWholeLine finds it, and the quotes and delimiters in
  // front of it, as bits. The field lies between the k-th delimiter and
  // the next; a quote leaves the line to quotedInBlock. One scan for the
  // line's end and its fields, against peekWholeLine and then a scan of
  // the line, saves 0.03 ms of a whole run of a field of 16,383 records
  // (0.99 ms, bench runOfAField/columns:3): 3%.
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t delimiters = 0, start = k == 0 ? 0 : kNone, end = kNone;
  size_t n = 0;  // the line's length
  for (size_t i = 0;; i += 16) {
    if (i + 16 > available || i > kLongestLine) return false;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const uint32_t stops = runEndBits(x);
    const uint32_t keep = stops == 0 ? 0xFFFFu : (1u << std::countr_zero(stops)) - 1;
    if ((bytesEqualBits(x, '"') & keep) != 0) {
      WholeLine whole;
      return peekWholeLine(c, &whole) && quotedInBlock(c, whole, k, field, present, readable);
    }
    for (uint32_t d = bytesEqualBits(x, static_cast<uint8_t>(delimiter_)) & keep; d != 0;
         d &= d - 1) {
      const size_t at = i + static_cast<size_t>(std::countr_zero(d));
      if (start == kNone) {
        if (++delimiters == k) start = at + 1;
      } else if (end == kNone) {
        end = at;
      }
    }
    if (stops != 0) {
      n = i + static_cast<size_t>(std::countr_zero(stops));
      break;
    }
  }
  // A whole line as peekWholeLine takes it: ended by a line end whose next
  // byte is in the block and no NUL, at most the longest line.
  if (!isLineEnd(b[n]) || n + 1 >= available || b[n + 1] == kNul || n > kLongestLine) {
    return false;
  }
  WholeLine whole;
  whole.text = {reinterpret_cast<const char*>(b), n};
  whole.next = c.position + static_cast<uint32_t>(n) + (b[n + 1] == lineEndPartner(b[n]) ? 2 : 1);
  whole.readable = static_cast<uint32_t>(available);
  if (end == kNone) end = n;
  takeInPlace(c, whole, start != kNone, start, end - start, field, present, readable);
  return true;
#else
  static_cast<void>(k);
  static_cast<void>(field);
  static_cast<void>(present);
  static_cast<void>(readable);
  return false;
#endif
}

bool RecordReader::next(size_t last, long& line) {
  fields_.clear();
  inBlock_ = false;
  quoteOpen_ = false;
  if (channels_.atEndOfFile(channel_) != 0) return false;
  line = firstLine_ = ++lines_;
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
