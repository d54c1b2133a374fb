#include "files/line_findings.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "files/number_parsing.h"

namespace korvanex {
namespace {

// Whether the text holds nothing but blanks.
bool onlyBlanks(std::string_view text) { return std::all_of(text.begin(), text.end(), isBlank); }

// A number other than 0 that is 0 when stored as a Single.
bool tooSmallForSingle(double value) { return value != 0.0 && static_cast<float>(value) == 0.0f; }

// kLiteral: the number read byte by byte, without the one pass over the
// plain form.
template <bool kLiteral>
LineReading examine(std::string_view line, DecimalComma comma) {
  line = line.substr(0, line.find('\0'));
  const NumberScan scan =
      kLiteral ? scanNumberByteByByte(line, comma) : scanNumberWithoutNul(line, comma);
  return {lineKindOf(line, scan, tooSmallForSingle(scan.value)), scan.value};
}

}  // namespace

LineKind lineKindOf(std::string_view line, const NumberScan& scan, bool tooSmall) {
  // A line of blanks holds no digit: only a line without one is looked at
  // for anything but blanks.
  if (!scan.digits) return onlyBlanks(line) ? LineKind::kEmpty : LineKind::kNoDigits;
  if (tooSmall) return LineKind::kTooSmall;
  if (scan.spaced) return LineKind::kSpacedDigits;
  if (scan.bareExponent || !onlyBlanks(line.substr(scan.end))) return LineKind::kTrailingText;
  return LineKind::kPlain;
}

LineReading examineLine(std::string_view line, DecimalComma comma) {
  return examine<false>(line, comma);
}

LineReading examineLineByteByByte(std::string_view line, DecimalComma comma) {
  return examine<true>(line, comma);
}

bool longerPlainLineValue(std::string_view line, double* value) {
  NumberScan scan;
  if (!scanPlainNumber(line, scan) || !scan.digits) return false;
  // Too small for a Single: a finding.
  if (tooSmallForSingle(scan.value)) return false;
  *value = scan.value;
  return true;
}

std::string_view describeLineKind(LineKind kind) {
  switch (kind) {
    case LineKind::kPlain:
      return "holds a plain number";
    case LineKind::kEmpty:
      return "is empty";
    case LineKind::kNoDigits:
      return "holds no number";
    case LineKind::kTooSmall:
      return "holds a number too small for a single-precision value";
    case LineKind::kSpacedDigits:
      return "holds digits with blanks between them";
    case LineKind::kTrailingText:
      return "holds text behind its number";
    case LineKind::kTooFewFields:
      return "has too few fields";
    case LineKind::kOpenQuote:
      return "opens a quote that is never closed";
  }
  return {};
}

std::string_view describeLineKind(LineKind kind, bool binary64) {
  if (binary64 && kind == LineKind::kTooSmall) {
    return "holds a number too small for a double-precision value";
  }
  return describeLineKind(kind);
}

ReadValueText readValueText(const LineReading& reading) {
  ReadValueText text{};
  const double value = reading.kind == LineKind::kTooSmall ? 0.0 : reading.value;
  char shortest[32];
  const auto [end, error] = std::to_chars(shortest, shortest + sizeof shortest, value);
  static_cast<void>(error);  // 32 bytes hold every binary64 value
  // The exponent as the values file writes it: "1e-05" -> "1E-5",
  // "1e+24" -> "1E24".
  const char* e = static_cast<const char*>(std::memchr(shortest, 'e', end - shortest));
  const char* mantissaEnd = e != nullptr ? e : end;
  for (const char* p = shortest; p != mantissaEnd; ++p) text.chars[text.size++] = *p;
  if (e != nullptr) {
    text.chars[text.size++] = 'E';
    const char* p = e + 1;
    if (*p == '-') text.chars[text.size++] = '-';
    if (*p == '-' || *p == '+') ++p;
    while (p + 1 != end && *p == '0') ++p;
    for (; p != end; ++p) text.chars[text.size++] = *p;
  }
  return text;
}

}  // namespace korvanex
