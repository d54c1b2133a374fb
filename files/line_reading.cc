#include "files/line_reading.h"

#include <bit>
#include <cstdint>
#include <string_view>

#include "files/channels.h"
#include "files/line_rule.h"
#include "stats/fault.h"

namespace korvanex {
namespace {

// Adds n bytes to the length of the line; a line over kLongestLine bytes,
// NUL bytes included, ends the run with error 5.
void addToLength(size_t& length, size_t n) {
  length += n;
  if (length > kLongestLine) failRun(5);
}

// Takes the next line of the channel up to and with its line end, into
// target unless that is null. The bytes come from the channel's buffer in
// runs; the NUL bytes among them are not kept, but count toward the
// line's length. kLiteral: every byte on its own, with none of the batches
// (the whole line in one step, the ordinary bytes in one piece) that take
// the same bytes the same way.
template <bool kLiteral>
void takeLine(Channels& channels, int channel, std::string* target) {
  Channel& c = channels.input(channel);
  // Most lines stand whole in the block read ahead: taken in one step, as
  // the steps below would take them.
  if (WholeLine whole; !kLiteral && peekWholeLine(c, &whole)) {
    if (target != nullptr) target->assign(whole.text);
    takeWholeLine(c, whole);
    return;
  }
  uint8_t byte;
  if (!peekChannelByte(c, &byte)) channels.failOnChannel(c, 62, "input past end of file");
  // Into the target's own storage, which a reader of many lines keeps.
  if (target != nullptr) target->clear();
  size_t length = 0;
  for (;;) {
    // The NULs in front of the byte; after a run longer than any line the
    // byte is a 0 that this ends on.
    addToLength(length, takePassedNuls(c));
    takeChannelByte(c);
    if (isLineEnd(byte)) {
      // The other line-end byte directly behind belongs to this line end,
      // and so do the NULs in between; NULs before any other byte belong to
      // the next line.
      const uint8_t partner = lineEndPartner(byte);
      if (peekChannelByte(c, &byte) && byte == partner) {
        takeChannelByte(c);
        takePassedNuls(c);
      }
      return;
    }
    // The byte and the ordinary bytes behind it in one piece; the rest
    // byte by byte.
    const std::string_view run = kLiteral ? std::string_view() : takeOrdinaryBytes(c);
    if (target != nullptr) {
      target->push_back(static_cast<char>(byte));
      target->append(run);
    }
    addToLength(length, 1 + run.size());
    if (!peekChannelByte(c, &byte)) {
      addToLength(length, takePassedNuls(c));  // NULs at the end of the last line
      return;
    }
  }
}

}  // namespace

void readLine(Channels& channels, int channel, std::string& target) {
  takeLine<false>(channels, channel, &target);
}

void readLineByteByByte(Channels& channels, int channel, std::string& target) {
  takeLine<true>(channels, channel, &target);
}

bool scanWholeLine(const Channel& c, WholeLine* line) {
  if (c.atEnd || c.passedNuls != 0) return false;
  const uint8_t* b = c.buffer.data();
  const uint32_t from = c.position;
  // The bytes up to the first NUL, line end or Ctrl-Z, or else up to the
  // end of the block.
  const uint32_t end = ordinaryRunEnd(b, from, c.count);
  if (end + 1 >= c.count || !isLineEnd(b[end]) || b[end + 1] == kNul ||
      end - from > kLongestLine) {
    return false;
  }
  // The other line-end byte directly behind belongs to this line end.
  line->text = {reinterpret_cast<const char*>(b) + from, end - from};
  line->next = end + (b[end + 1] == lineEndPartner(b[end]) ? 2 : 1);
  line->readable = c.count - from;
  return true;
}

void skipLine(Channels& channels, int channel) { takeLine<false>(channels, channel, nullptr); }

uint32_t skipWholeLines(Channel& c, uint32_t most) {
  if (c.atEnd || c.passedNuls != 0) return 0;
  uint32_t taken = 0;
#if defined(__SSE2__)
  // The NULs, line ends and Ctrl-Zs of sixteen bytes at a time, as bits,
  // each taken in turn: a CR or LF ends the line that began at start, and
  // its partner behind it is passed over.
  // Against the lines taken one by one, this saves 0.05 ms of a whole run
  // at 16,383 values (0.87 ms, bench completeRun/16383): 6%.
  const uint8_t* b = c.buffer.data();
  const uint32_t count = c.count;
  uint32_t start = c.position;
  for (uint32_t chunk = start; taken < most && chunk + 16 <= count; chunk += 16) {
    // Sixty-four bytes at once where the steps below would take them as
    // four chunks counted at once: no NUL and no Ctrl-Z in the 66 bytes
    // from the chunk on, no three line-end bytes in a row, the count within
    // most. The bits of the two bytes behind them come from those bytes.
    while (chunk + 66 <= count && start <= chunk + 1 && chunk + 64 - start <= kLongestLine &&
           taken < most) {
      uint64_t crs = 0, lfs = 0, stops = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + chunk + 16 * k));
        const auto bits = [k](uint32_t m) { return static_cast<uint64_t>(m) << (16 * k); };
        crs |= bits(bytesEqualBits(v, kCr));
        lfs |= bits(bytesEqualBits(v, kLf));
        stops |= bits(wholeLineStopBits(v));
      }
      const uint8_t b64 = b[chunk + 64];
      const uint8_t b65 = b[chunk + 65];
      const auto at = [](bool bit, int place) { return static_cast<uint64_t>(bit) << place; };
      const uint64_t ends = crs | lfs;
      const uint64_t crNext = (crs >> 1) | at(b64 == kCr, 63);
      const uint64_t lfNext = (lfs >> 1) | at(b64 == kLf, 63);
      const uint64_t endsAfterNext = (ends >> 2) | at(isLineEnd(b64), 62) | at(isLineEnd(b65), 63);
      const uint64_t from = start > chunk ? ~0ull << 1 : ~0ull;
      if (stops != 0 || stopsWholeLine(b64) || stopsWholeLine(b65) ||
          (ends & (crNext | lfNext) & endsAfterNext) != 0) {
        break;
      }
      const uint64_t pairs = ((crs & lfNext) | (lfs & crNext)) & from;
      const uint64_t lineEnds = ends & from & ~(pairs << 1);
      const uint32_t n = static_cast<uint32_t>(std::popcount(lineEnds));
      if (taken + n > most) break;
      taken += n;
      if (lineEnds != 0) {
        const uint32_t last = 63 - static_cast<uint32_t>(std::countl_zero(lineEnds));
        start = chunk + last + 1 + static_cast<uint32_t>((pairs >> last) & 1);
      }
      chunk += 64;
    }
    if (taken == most || chunk + 16 > count) break;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + chunk));
    // Not the bytes before the line: the partner of the last line end.
    const uint32_t from = start > chunk ? ~0u << (start - chunk) : ~0u;
    uint32_t mask = runEndBits(x) & from;
    // Most stretches of lines are counted at once: where the 18 bytes from
    // the chunk on hold no NUL and no Ctrl-Z and no three line-end bytes in
    // a row, a line-end byte ends a line unless the byte before it is its
    // partner and ends one. The line too long and the count beyond most
    // are left to the steps below.
    if (chunk + 18 <= count && chunk + 16 - start <= kLongestLine) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + chunk + 1));
      const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + chunk + 2));
      const uint32_t crX = bytesEqualBits(x, kCr);
      const uint32_t lfX = bytesEqualBits(x, kLf);
      const uint32_t crY = bytesEqualBits(y, kCr);
      const uint32_t lfY = bytesEqualBits(y, kLf);
      const uint32_t endsX = crX | lfX;
      const uint32_t endsZ = lineEndBits(z);
      const uint32_t stops = wholeLineStopBits(x) | wholeLineStopBits(z);
      if (stops == 0 && (endsX & (crY | lfY) & endsZ) == 0) {
        const uint32_t pairs = ((crX & lfY) | (lfX & crY)) & from;
        const uint32_t ends = endsX & from & ~(pairs << 1);
        const uint32_t n = static_cast<uint32_t>(std::popcount(ends));
        if (taken + n <= most) {
          taken += n;
          if (ends != 0) {
            const uint32_t last = 31 - static_cast<uint32_t>(std::countl_zero(ends));
            start = chunk + last + 1 + ((pairs >> last) & 1);
          }
          continue;
        }
      }
    }
    while (mask != 0) {
      const uint32_t end = chunk + static_cast<uint32_t>(std::countr_zero(mask));
      const uint8_t e = b[end];
      // A NUL or Ctrl-Z, a line end whose partner may lie beyond the block
      // or behind NULs, a line too long: byte by byte.
      if (stopsWholeLine(e) || end + 1 >= count || b[end + 1] == kNul ||
          end - start > kLongestLine) {
        c.position = start;
        return taken;
      }
      start = end + (b[end + 1] == lineEndPartner(e) ? 2 : 1);
      if (++taken == most) break;
      mask &= start - chunk < 16 ? ~0u << (start - chunk) : 0;
    }
  }
  c.position = start;
#endif
  for (WholeLine whole; taken < most && peekWholeLine(c, &whole); ++taken) takeWholeLine(c, whole);
  return taken;
}

}  // namespace korvanex
