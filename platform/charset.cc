// Code page 437 and the terminal's character set. The table gives every
// byte's character as the PC draws it on its text screen, with the nearest
// single ASCII character for terminals without UTF-8. Made by a script:
// 0x80-0xFF from the cp437 codec of Python's standard library, 0x01-0x1F and
// 0x7F the screen glyphs of those bytes, 0x00 a blank; the ASCII column by hand.
#include "platform/charset.h"

#include <cctype>
#include <cstring>

namespace korvanex {
namespace {

struct Cp437Char {
  char32_t unicode;
  char ascii;
};

constexpr Cp437Char kCp437[256] = {
    {0x0020, ' '}, {0x263A, 'o'}, {0x263B, 'o'}, {0x2665, '*'},  // 00  ☺☻♥
    {0x2666, '*'}, {0x2663, '*'}, {0x2660, '*'}, {0x2022, '*'},  // 04 ♦♣♠•
    {0x25D8, '*'}, {0x25CB, 'o'}, {0x25D9, '*'}, {0x2642, '*'},  // 08 ◘○◙♂
    {0x2640, '*'}, {0x266A, '*'}, {0x266B, '*'}, {0x263C, '*'},  // 0C ♀♪♫☼
    {0x25BA, '>'}, {0x25C4, '<'}, {0x2195, '|'}, {0x203C, '!'},  // 10 ►◄↕‼
    {0x00B6, 'P'}, {0x00A7, 'S'}, {0x25AC, '_'}, {0x21A8, '|'},  // 14 ¶§▬↨
    {0x2191, '^'}, {0x2193, 'v'}, {0x2192, '>'}, {0x2190, '<'},  // 18 ↑↓→←
    {0x221F, 'L'}, {0x2194, '-'}, {0x25B2, '^'}, {0x25BC, 'v'},  // 1C ∟↔▲▼
    {0x0020, ' '}, {0x0021, '!'}, {0x0022, '"'}, {0x0023, '#'},  // 20  !"#
    {0x0024, '$'}, {0x0025, '%'}, {0x0026, '&'}, {0x0027, '\''},  // 24 $%&'
    {0x0028, '('}, {0x0029, ')'}, {0x002A, '*'}, {0x002B, '+'},  // 28 ()*+
    {0x002C, ','}, {0x002D, '-'}, {0x002E, '.'}, {0x002F, '/'},  // 2C ,-./
    {0x0030, '0'}, {0x0031, '1'}, {0x0032, '2'}, {0x0033, '3'},  // 30 0123
    {0x0034, '4'}, {0x0035, '5'}, {0x0036, '6'}, {0x0037, '7'},  // 34 4567
    {0x0038, '8'}, {0x0039, '9'}, {0x003A, ':'}, {0x003B, ';'},  // 38 89:;
    {0x003C, '<'}, {0x003D, '='}, {0x003E, '>'}, {0x003F, '?'},  // 3C <=>?
    {0x0040, '@'}, {0x0041, 'A'}, {0x0042, 'B'}, {0x0043, 'C'},  // 40 @ABC
    {0x0044, 'D'}, {0x0045, 'E'}, {0x0046, 'F'}, {0x0047, 'G'},  // 44 DEFG
    {0x0048, 'H'}, {0x0049, 'I'}, {0x004A, 'J'}, {0x004B, 'K'},  // 48 HIJK
    {0x004C, 'L'}, {0x004D, 'M'}, {0x004E, 'N'}, {0x004F, 'O'},  // 4C LMNO
    {0x0050, 'P'}, {0x0051, 'Q'}, {0x0052, 'R'}, {0x0053, 'S'},  // 50 PQRS
    {0x0054, 'T'}, {0x0055, 'U'}, {0x0056, 'V'}, {0x0057, 'W'},  // 54 TUVW
    {0x0058, 'X'}, {0x0059, 'Y'}, {0x005A, 'Z'}, {0x005B, '['},  // 58 XYZ[
    {0x005C, '\\'}, {0x005D, ']'}, {0x005E, '^'}, {0x005F, '_'},  // 5C \]^_
    {0x0060, '`'}, {0x0061, 'a'}, {0x0062, 'b'}, {0x0063, 'c'},  // 60 `abc
    {0x0064, 'd'}, {0x0065, 'e'}, {0x0066, 'f'}, {0x0067, 'g'},  // 64 defg
    {0x0068, 'h'}, {0x0069, 'i'}, {0x006A, 'j'}, {0x006B, 'k'},  // 68 hijk
    {0x006C, 'l'}, {0x006D, 'm'}, {0x006E, 'n'}, {0x006F, 'o'},  // 6C lmno
    {0x0070, 'p'}, {0x0071, 'q'}, {0x0072, 'r'}, {0x0073, 's'},  // 70 pqrs
    {0x0074, 't'}, {0x0075, 'u'}, {0x0076, 'v'}, {0x0077, 'w'},  // 74 tuvw
    {0x0078, 'x'}, {0x0079, 'y'}, {0x007A, 'z'}, {0x007B, '{'},  // 78 xyz{
    {0x007C, '|'}, {0x007D, '}'}, {0x007E, '~'}, {0x2302, '^'},  // 7C |}~⌂
    {0x00C7, 'C'}, {0x00FC, 'u'}, {0x00E9, 'e'}, {0x00E2, 'a'},  // 80 Çüéâ
    {0x00E4, 'a'}, {0x00E0, 'a'}, {0x00E5, 'a'}, {0x00E7, 'c'},  // 84 äàåç
    {0x00EA, 'e'}, {0x00EB, 'e'}, {0x00E8, 'e'}, {0x00EF, 'i'},  // 88 êëèï
    {0x00EE, 'i'}, {0x00EC, 'i'}, {0x00C4, 'A'}, {0x00C5, 'A'},  // 8C îìÄÅ
    {0x00C9, 'E'}, {0x00E6, 'a'}, {0x00C6, 'A'}, {0x00F4, 'o'},  // 90 ÉæÆô
    {0x00F6, 'o'}, {0x00F2, 'o'}, {0x00FB, 'u'}, {0x00F9, 'u'},  // 94 öòûù
    {0x00FF, 'y'}, {0x00D6, 'O'}, {0x00DC, 'U'}, {0x00A2, 'c'},  // 98 ÿÖÜ¢
    {0x00A3, 'L'}, {0x00A5, 'Y'}, {0x20A7, 'P'}, {0x0192, 'f'},  // 9C £¥₧ƒ
    {0x00E1, 'a'}, {0x00ED, 'i'}, {0x00F3, 'o'}, {0x00FA, 'u'},  // A0 áíóú
    {0x00F1, 'n'}, {0x00D1, 'N'}, {0x00AA, 'a'}, {0x00BA, 'o'},  // A4 ñÑªº
    {0x00BF, '?'}, {0x2310, '-'}, {0x00AC, '-'}, {0x00BD, '?'},  // A8 ¿⌐¬½
    {0x00BC, '?'}, {0x00A1, '!'}, {0x00AB, '<'}, {0x00BB, '>'},  // AC ¼¡«»
    {0x2591, '.'}, {0x2592, ':'}, {0x2593, '#'}, {0x2502, '|'},  // B0 ░▒▓│
    {0x2524, '+'}, {0x2561, '+'}, {0x2562, '+'}, {0x2556, '+'},  // B4 ┤╡╢╖
    {0x2555, '+'}, {0x2563, '+'}, {0x2551, '|'}, {0x2557, '+'},  // B8 ╕╣║╗
    {0x255D, '+'}, {0x255C, '+'}, {0x255B, '+'}, {0x2510, '+'},  // BC ╝╜╛┐
    {0x2514, '+'}, {0x2534, '+'}, {0x252C, '+'}, {0x251C, '+'},  // C0 └┴┬├
    {0x2500, '-'}, {0x253C, '+'}, {0x255E, '+'}, {0x255F, '+'},  // C4 ─┼╞╟
    {0x255A, '+'}, {0x2554, '+'}, {0x2569, '+'}, {0x2566, '+'},  // C8 ╚╔╩╦
    {0x2560, '+'}, {0x2550, '='}, {0x256C, '+'}, {0x2567, '+'},  // CC ╠═╬╧
    {0x2568, '+'}, {0x2564, '+'}, {0x2565, '+'}, {0x2559, '+'},  // D0 ╨╤╥╙
    {0x2558, '+'}, {0x2552, '+'}, {0x2553, '+'}, {0x256B, '+'},  // D4 ╘╒╓╫
    {0x256A, '+'}, {0x2518, '+'}, {0x250C, '+'}, {0x2588, '#'},  // D8 ╪┘┌█
    {0x2584, '#'}, {0x258C, '|'}, {0x2590, '#'}, {0x2580, '#'},  // DC ▄▌▐▀
    {0x03B1, 'a'}, {0x00DF, 's'}, {0x0393, 'G'}, {0x03C0, 'p'},  // E0 αßΓπ
    {0x03A3, 'S'}, {0x03C3, 's'}, {0x00B5, 'u'}, {0x03C4, 't'},  // E4 Σσµτ
    {0x03A6, 'F'}, {0x0398, 'T'}, {0x03A9, 'O'}, {0x03B4, 'd'},  // E8 ΦΘΩδ
    {0x221E, '?'}, {0x03C6, 'f'}, {0x03B5, 'e'}, {0x2229, 'n'},  // EC ∞φε∩
    {0x2261, '='}, {0x00B1, '+'}, {0x2265, '>'}, {0x2264, '<'},  // F0 ≡±≥≤
    {0x2320, '?'}, {0x2321, '?'}, {0x00F7, '/'}, {0x2248, '~'},  // F4 ⌠⌡÷≈
    {0x00B0, 'o'}, {0x2219, '.'}, {0x00B7, '.'}, {0x221A, 'v'},  // F8 °∙·√
    {0x207F, 'n'}, {0x00B2, '2'}, {0x25A0, '#'}, {0x00A0, ' '},  // FC ⁿ²■ 
};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool namesUtf8(const char* value) {
  std::string lower;
  for (const char* p = value; *p != '\0'; ++p) {
    lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  }
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

char32_t cp437Unicode(uint8_t byte) { return kCp437[byte].unicode; }

Charset charsetOfLocale(const char* lcAll, const char* lcCtype, const char* lang) {
  for (const char* value : {lcAll, lcCtype, lang}) {
    if (value != nullptr && *value != '\0') {
      return namesUtf8(value) ? Charset::kUtf8 : Charset::kAscii;
    }
  }
  return Charset::kAscii;
}

void appendCell(std::string& out, uint8_t byte, Charset charset) {
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
  } else if (charset == Charset::kUtf8) {
    appendUtf8(out, kCp437[byte].unicode);
  } else {
    out += kCp437[byte].ascii;
  }
}

std::string cp437FromUtf8(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The length of the sequence and its code point; a malformed one is
    // one byte of '?'.
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    char32_t c = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
    bool formed = length > 0 && i + length <= text.size();
    for (size_t k = 1; formed && k < length; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      formed = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    char shown = '?';
    for (int b = 0x80; formed && b < 0x100; ++b) {
      if (kCp437[b].unicode == c) {
        shown = static_cast<char>(b);
        break;
      }
    }
    out += shown;
    i += formed ? length : 1;
  }
  return out;
}

const char* spelledOut(uint8_t byte) {
  switch (byte) {
    case 0x84: return "ae";
    case 0x8E: return "Ae";
    case 0x94: return "oe";
    case 0x99: return "Oe";
    case 0x81: return "ue";
    case 0x9A: return "Ue";
    case 0xE1: return "ss";
    default: return nullptr;
  }
}

void appendStreamed(std::string& out, uint8_t byte, Charset charset) {
  if (byte < 0x20) {
    out += static_cast<char>(byte);
  } else {
    appendCell(out, byte, charset);
  }
}

}  // namespace korvanex
