/*
 * Turns faults, file names and foreign text into words that can be shown on a terminal. One
 * scanner decides, character by character, what may appear as it is; names and running text both
 * rely on it and write the remaining bytes as backslash escapes. Names with such bytes are also
 * put in shell quotes, and the message builder joins a name quoted that way with a reason.
 */
#include "platform/platform.h"

namespace korvanex {

const char* faultDescription(FileFault f) {
  // Without a default label, compilers that check switches over enums can point out a fault added
  // without words. kOther and values outside the enum reach the final return.
  switch (f) {
    case FileFault::kNone: return "Success";
    case FileFault::kPathNotFound: return "No such directory";
    case FileFault::kFileNotFound: return "No such file or directory";
    case FileFault::kAccessDenied: return "Permission denied";
    case FileFault::kLockConflict: return "Resource busy";
    case FileFault::kWriteProtected: return "Read-only file system";
    case FileFault::kNoDirectoryEntry: return "No space left for a directory entry";
    case FileFault::kDiskFull: return "No space left on device";
    case FileFault::kTooManyOpen: return "Too many open files";
    case FileFault::kNotReady: return "No such device";
    case FileFault::kBadMedium: return "Wrong medium type";
    case FileFault::kDeviceFault: return "Input/output error";
    case FileFault::kClosedByReader: return "Broken pipe";
    case FileFault::kForeignLink: return "Symbolic link owned by another user, not followed";
    case FileFault::kOther: break;
  }
  return "Unknown error";
}

namespace {

// The length of the UTF-8 character that starts at text[at] and shows as
// itself: 0 for a control byte, a C1 control or a byte that starts no
// well-formed character.
size_t shownCharacterLength(std::string_view text, size_t at) {
  const auto byte = [&text](size_t i) {
    // Past the end a 0 is returned, which is no continuation byte, so a character cut off at the
    // end of the text counts as malformed.
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned b = byte(at);
  if (b < 0x20 || b == 0x7F) return 0;
  if (b < 0x80) return 1;
  const auto continues = [&byte](size_t i) { return (byte(i) & 0xC0) == 0x80; };
  size_t length;
  unsigned low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    if (b == 0xC2) low = 0xA0;  // U+0080..U+009F are the C1 controls
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;   // no overlong form
    if (b == 0xED) high = 0x9F;  // no surrogate
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  // The second byte carries the special bounds; later ones need only be continuation bytes. E2 82
  // AC gives 3, while E0 80 80 gives 0 because 80 lies below A0.
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!continues(at + i)) return 0;
  }
  return length;
}

// One byte inside $'...'.
void appendEscaped(std::string& out, unsigned char b) {
  static constexpr char kLetters[] = "abtnvfr";  // bytes 7 to 13
  out += '\\';
  if (b >= 7 && b <= 13) {
    out += kLetters[b - 7];
    return;
  }
  // Always three octal digits, so that a digit following in the text is not read as part of the
  // escape: 0x1B becomes \033 and 0xC3 becomes \303.
  out += static_cast<char>('0' + (b >> 6));
  out += static_cast<char>('0' + ((b >> 3) & 7));
  out += static_cast<char>('0' + (b & 7));
}

}  // namespace

std::string quotedName(std::string_view name) {
  size_t at = 0;
  while (at < name.size()) {
    const size_t n = shownCharacterLength(name, at);
    if (n == 0) break;
    at += n;
  }
  // A name without unshowable bytes is returned bare, even with spaces or quotes in it.
  if (at == name.size()) return std::string(name);
  // Shown runs and escaped runs alternate, and a shell joins the adjacent pieces into one word: a,
  // newline, b becomes 'a'$'\n''b'.
  std::string out;
  at = 0;
  while (at < name.size()) {
    size_t end = at;
    while (end < name.size()) {
      const size_t n = shownCharacterLength(name, end);
      if (n == 0) break;
      end += n;
    }
    if (end > at) {
      out += '\'';
      for (size_t i = at; i < end; ++i) {
        if (name[i] == '\'') {
          // A single quote cannot stand inside single quotes, so the string is closed, an escaped
          // quote added and the string opened again.
          out += "'\\''";
        } else {
          out += name[i];
        }
      }
      out += '\'';
      at = end;
      continue;
    }
    out += "$'";
    // Takes at least one byte, since the run above stopped at once on this one; that keeps the
    // outer loop moving.
    while (end < name.size() && shownCharacterLength(name, end) == 0) {
      appendEscaped(out, static_cast<unsigned char>(name[end++]));
    }
    out += '\'';
    at = end;
  }
  return out;
}

// Adds no quotes and leaves backslashes as they are, so an escape in the result cannot be told
// from the same characters in the text.
std::string shownText(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t n = shownCharacterLength(text, at);
    if (n > 0) {
      out.append(text.substr(at, n));
      at += n;
    } else {
      appendEscaped(out, static_cast<unsigned char>(text[at++]));
    }
  }
  return out;
}

// Only the name is escaped; the reason is appended as given, so a caller passing foreign text
// there has to convert it first.
std::string fileMessage(std::string_view name, std::string_view reason) {
  std::string message = "korvanex: ";
  message.append(quotedName(name)).append(": ").append(reason).append("\n");
  return message;
}

}  // namespace korvanex
