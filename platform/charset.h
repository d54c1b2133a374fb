// The program's texts are code page 437 bytes; a terminal shows UTF-8 or,
// when its locale names no UTF-8, plain ASCII. Files and a redirected
// standard output keep the code page 437 bytes: only what a person reads on
// the terminal (or the printer) is converted.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace korvanex
