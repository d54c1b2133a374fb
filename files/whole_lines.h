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
#if defined(__SSE2__)
// The bytes among sixty-four from b on that equal byte, as bits (the first
// byte the lowest).
inline uint64_t bytesEqualBits64(const uint8_t* b, uint8_t byte) {
  uint64_t bits = 0;
  for (int q = 0; q < 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q));
    bits |= static_cast<uint64_t>(bytesEqualBits(v, byte)) << (16 * q);
  }
  return bits;
}

// The line ends of sixty-four bytes from b on, with the two bytes behind
// them, told apart as the line rule tells them where that can be done by
// bits alone: where the 66 bytes hold no NUL and no Ctrl-Z and no three
// line-end bytes stand in a row, a line-end byte ends a line unless the
// byte before it is its partner and ends one.
struct LineEndsOf64 {
  explicit LineEndsOf64(const uint8_t* b) {
    for (int q = 0; q < 4; ++q) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q));
      const auto bits = [q](uint32_t m) { return static_cast<uint64_t>(m) << (16 * q); };
      crs |= bits(bytesEqualBits(v, kCr));
      lfs |= bits(bytesEqualBits(v, kLf));
      stops |= bits(wholeLineStopBits(v));
    }
    const uint8_t b64 = b[64];
    const uint8_t b65 = b[65];
    const auto at = [](bool bit, int place) { return static_cast<uint64_t>(bit) << place; };
    const uint64_t ends = crs | lfs;
    crNext = (crs >> 1) | at(b64 == kCr, 63);
    lfNext = (lfs >> 1) | at(b64 == kLf, 63);
    const uint64_t endsAfterNext = (ends >> 2) | at(isLineEnd(b64), 62) | at(isLineEnd(b65), 63);
    byBits = stops == 0 && !stopsWholeLine(b64) && !stopsWholeLine(b65) &&
             (ends & (crNext | lfNext) & endsAfterNext) == 0;
  }
  // Where byBits: the line ends whose partner directly behind belongs to
  // them, and the bytes that end a line, of the bytes that from keeps.
  uint64_t pairs(uint64_t from) const { return ((crs & lfNext) | (lfs & crNext)) & from; }
  uint64_t lineEnds(uint64_t from) const { return (crs | lfs) & from & ~(pairs(from) << 1); }

  uint64_t crs = 0, lfs = 0, stops = 0;
  uint64_t crNext = 0, lfNext = 0;  // the bytes behind each byte
  bool byBits = false;
};
#endif

// Takes the line that peekWholeLine gave.
inline void takeWholeLine(Channel& c, const WholeLine& line) { c.position = line.next; }
// Takes the lines that stand whole in the block read ahead, one after
// another as peekWholeLine and takeWholeLine take them, up to most of them:
// how many it took, 0 when the next line is no such line.
uint32_t skipWholeLines(Channel& c, uint32_t most);

}  // namespace korvanex
