// The looks at whole lines in the block read ahead, many bytes at a time:
// the batching of the fast forms of the readers of values (value_reader_fast.cc),
// of delimited text (records.h) and of binary64 values (binary64_values.cc),
// which alone include this header; every other reading of lines takes them
// byte by byte (line_reading.h).
#pragma once

#include <bit>
#include <cstdint>
#include <string_view>

#include "files/channels.h"
#include "files/line_rule.h"

namespace korvanex {

// The next line of an input channel when it stands whole in the block read
// ahead, as the byte behind its line end does, and holds no NUL: most lines
// of a file. Its bytes, without the line end, stay valid until the
// channel's next read.
struct WholeLine {
  std::string_view text;
  uint32_t next;      // where the line after it begins
  uint32_t readable;  // the bytes of the block from the line's start on
};
// True, with the line in *line and nothing taken, when the next line is
// such a line: readLine and skipLine would then take exactly it, without a
// fault, and the end of the file is not reached before it. False when the
// next line must be taken byte by byte (a block or the data ends in it, a
// NUL, a Ctrl-Z or a byte-order mark may stand in it, or no block has been
// read yet). Most lines are short and found by peekShortLine's one look,
// the others by scanWholeLine.
inline bool peekWholeLine(const Channel& c, WholeLine* line);
// peekWholeLine by a scan up to the first NUL, line end or Ctrl-Z (out of
// the way of the loops that mostly find short lines).
bool scanWholeLine(const Channel& c, WholeLine* line);
// peekWholeLine for the common short line: one that ends within the 16
// bytes from its start, found by one look at them, where the byte behind
// them is in the block too. False where the line is no such line;
// scanWholeLine then decides.
// Against scanWholeLine alone, this saves 0.026 ms of a whole run at 16,383
// values (0.82 ms, bench completeRun/16383): 3%.
inline bool peekShortLine(const Channel& c, WholeLine* line) {
#if defined(__SSE2__)
  const uint32_t from = c.position;
  if (c.atEnd || c.passedNuls != 0 || c.count - from < 17) return false;
  const uint8_t* b = c.buffer.data() + from;
  const uint32_t ends = runEndBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
  if (ends == 0) return false;
  const uint32_t n = static_cast<uint32_t>(std::countr_zero(ends));
  if (!isLineEnd(b[n]) || b[n + 1] == kNul) return false;
  line->text = {reinterpret_cast<const char*>(b), n};
  line->next = from + n + (b[n + 1] == lineEndPartner(b[n]) ? 2 : 1);
  line->readable = c.count - from;
  return true;
#else
  static_cast<void>(c);
  static_cast<void>(line);
  return false;
#endif
}
inline bool peekWholeLine(const Channel& c, WholeLine* line) {
  return peekShortLine(c, line) || scanWholeLine(c, line);
}
// Takes the line that peekWholeLine gave.
inline void takeWholeLine(Channel& c, const WholeLine& line) { c.position = line.next; }
// Takes the lines that stand whole in the block read ahead, one after
// another as peekWholeLine and takeWholeLine take them, up to most of them:
// how many it took, 0 when the next line is no such line.
uint32_t skipWholeLines(Channel& c, uint32_t most);

}  // namespace korvanex
