// The program's texts are code page 437 bytes; a terminal shows UTF-8 or,
// when its locale names no UTF-8, plain ASCII. Files keep the code page 437
// bytes, and so does a redirected standard output unless the console is
// asked for UTF-8: only what a person reads is converted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvanex {

enum class Charset : uint8_t { kUtf8, kAscii };

// The character set that the locale variables name: the first of LC_ALL,
// LC_CTYPE and LANG that is set and not empty decides; it names UTF-8 when
// it contains "UTF-8" or "utf8" in any case. Nothing set: ASCII.
// ("", nullptr, "de_DE.UTF-8") -> kUtf8; ("C", ..., "de_DE.UTF-8") -> kAscii.
Charset charsetOfLocale(const char* lcAll, const char* lcCtype, const char* lang);

// The character the PC shows for the byte: 0x9A -> U+00DC, 0x01 -> U+263A,
// 0x00 -> U+0020.
char32_t cp437Unicode(uint8_t byte);

// Appends the byte as one screen cell: every byte, control bytes included,
// becomes one visible character (0x9A -> "Ü" in UTF-8, "U" in ASCII).
void appendCell(std::string& out, uint8_t byte, Charset charset);
// Appends the byte for a stream of lines: as appendCell, except that control
// bytes (CR, LF and the others below 0x20) pass unchanged.
void appendStreamed(std::string& out, uint8_t byte, Charset charset);

// UTF-8 text (a file's name, the system's words) as code page 437 bytes,
// for a report of such bytes: "Größe.txt" -> "Gr\x94\xE1" "e.txt"; a
// character code page 437 has not, and a byte that is no UTF-8, becomes '?'.
std::string cp437FromUtf8(std::string_view text);

// The German letters spelled in ASCII, for a terminal that cannot show
// them: 0x94 (ö) -> "oe", 0x9A (Ü) -> "Ue", 0xE1 (ß) -> "ss"; null for any
// other byte, which stays as it is.
const char* spelledOut(uint8_t byte);

}  // namespace korvanex
