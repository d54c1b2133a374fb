// The line rule of the input files: which bytes end a line (CR and LF, each
// the other's partner, so that CR LF and LF CR end one line), which end the
// data (Ctrl-Z), and which carry nothing (NUL, counted toward its line's
// length). Every reader of lines asks these functions; the looks at many
// bytes at once below are built on the same classes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvanex {

inline constexpr uint8_t kNul = 0;
inline constexpr uint8_t kLf = 10;
inline constexpr uint8_t kCr = 13;
inline constexpr uint8_t kEndOfData = 26;  // Ctrl-Z

// CR or LF: the byte ends the line it stands behind.
constexpr bool isLineEnd(uint8_t byte) { return byte == kCr || byte == kLf; }
// The other line-end byte, which directly behind a line end belongs to it
// (CR and LF are each other's partner: 13 ^ 10 is 7). Only for a line end.
constexpr uint8_t lineEndPartner(uint8_t lineEnd) { return lineEnd ^ (kCr ^ kLf); }
// Ctrl-Z: the data ends in front of it, whatever follows.
constexpr bool endsData(uint8_t byte) { return byte == kEndOfData; }
// NUL or Ctrl-Z: a byte that a line taken in one piece cannot hold.
constexpr bool stopsWholeLine(uint8_t byte) { return byte == kNul || endsData(byte); }
// NUL, LF, CR or Ctrl-Z: the byte ends a run of ordinary bytes, the ones
// that a line keeps as they are.
constexpr bool endsOrdinaryRun(uint8_t byte) { return isLineEnd(byte) || stopsWholeLine(byte); }

#if defined(__SSE2__)
// The bytes among sixteen that equal byte, as bits (the first byte the
// lowest).
inline uint32_t bytesEqualBits(__m128i x, uint8_t byte) {
  return static_cast<uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(byte)))));
}
// The CRs and LFs among sixteen bytes, as bits.
inline uint32_t lineEndBits(__m128i x) { return bytesEqualBits(x, kCr) | bytesEqualBits(x, kLf); }
// The NULs and Ctrl-Zs among sixteen bytes, as bits.
inline uint32_t wholeLineStopBits(__m128i x) {
  return bytesEqualBits(x, kNul) | bytesEqualBits(x, kEndOfData);
}
// The NULs, LFs, CRs and Ctrl-Zs among sixteen bytes, as bits.
inline uint32_t runEndBits(__m128i x) { return lineEndBits(x) | wholeLineStopBits(x); }
#endif

// Where the first NUL, LF, CR or Ctrl-Z stands in bytes[from, count), or
// count when none does. Sixteen bytes are compared in one step (SSE2) while
// sixteen are left, then eight at a time: the lowest byte flagged below 27
// in a word is the first such byte.
inline uint32_t ordinaryRunEnd(const uint8_t* bytes, uint32_t from, uint32_t count) {
  uint32_t end = from;
#if defined(__SSE2__)
  while (end + 16 <= count) {
    const uint32_t mask =
        runEndBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end)));
    if (mask != 0) return end + static_cast<uint32_t>(std::countr_zero(mask));
    end += 16;
  }
#endif
  // Every byte that ends a run lies below kEndOfData + 1.
  static_assert(kNul < kEndOfData && kLf < kEndOfData && kCr < kEndOfData);
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  while (end + 8 <= count) {
    uint64_t word;
    std::memcpy(&word, bytes + end, 8);
    const uint64_t below = (word - kOnes * (kEndOfData + 1)) & ~word & kHighs;
    if (below == 0) {
      end += 8;
      continue;
    }
    end += static_cast<uint32_t>(std::countr_zero(below)) / 8;
    if (endsOrdinaryRun(bytes[end])) return end;
    ++end;
  }
  while (end < count && !endsOrdinaryRun(bytes[end])) ++end;
  return end;
}

}  // namespace korvanex
