// Whether a line of a values file was written the way the program reads it,
// and what it reads as.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/number_parsing.h"

namespace korvanex {

// A line is plain when it holds one number alone, with nothing but blanks
// (tabs) around it: a decimal number (an optional sign, which blanks may
// follow; digits with at most one point; an optional exponent, E or D with
// an optional sign and at least one digit), or a radix form (&H1F, &O17,
// &17, also with a sign behind the letter), either with or without a type
// mark (%, &, ! or #; blanks may stand before the mark of a decimal number,
// as reading takes it there, but not before that of a radix form). Every
// other line is one finding, the first of these that holds, so that the
// kind explains the value read:
enum class LineKind {
  kPlain,
  // Nothing but blanks: read as 0.
  kEmpty,
  // No digit where the number begins: read as 0 ("Wert", "-", "--5", "&H",
  // "E5"). A UTF-8 byte-order mark inside the file puts a line here too:
  // only the one at the start of the file is passed over.
  kNoDigits,
  // A number other than 0 that becomes 0 when stored as a Single, below
  // the smallest subnormal binary32 after rounding ("1E-50").
  kTooSmall,
  // Blanks between the digits, the point or the exponent of the number,
  // which reading passes over: "1 2 3" reads as 123, "1 E 2" as 100. LF
  // and CR bytes inside a line count as blanks, so that values joined on
  // one line ("1\n2\n3") are told as the digits they were read together as.
  kSpacedDigits,
  // Text behind the number, left unread: "1,5" reads as 1, "12abc" as 12,
  // "1.2.3" as 1.2, "2024-01-05" as 2024, "1E" as 1.
  kTrailingText,
  // Of a record of delimited text: a record without the field the values
  // are taken from, read as 0 ("1959,315" for the third field).
  kTooFewFields,
  // A quote that the data ends in before it is closed: the field holds the
  // rest of the file.
  kOpenQuote,
};

// How many kinds there are, kPlain included.
inline constexpr size_t kLineKinds = static_cast<size_t>(LineKind::kOpenQuote) + 1;

struct LineReading {
  LineKind kind;
  double value;  // what parseNumber reads from the line
};

// The kind and value of one line, as readLine delivers it (no line end);
// a NUL ends the text as it ends parseNumber's. The faults are those of
// parseNumber (error 6 or 13). No allocation.
LineReading examineLine(std::string_view line,
                        DecimalComma comma = DecimalComma::kEndsNumber);
// The kind of a line (no NUL) that scan read, where tooSmall says that its
// number is one other than 0 that is stored as 0.
LineKind lineKindOf(std::string_view line, const NumberScan& scan, bool tooSmall);
// examineLine with the number read byte by byte (scanNumberByteByByte).
LineReading examineLineByteByByte(std::string_view line, DecimalComma comma);

// The value of a line that examineLine finds plain, for the common form of
// such a line (blanks, a sign, digits with at most one point, blanks, no
// NUL, at most 255 bytes from the sign on), read in one pass by
// scanPlainNumber: true, with the value examineLine gives. False for any
// other line, which examineLine reads.
bool longerPlainLineValue(std::string_view line, double* value);

// The kind for a message about the line: "holds no number", "is empty",
// "holds text behind its number", ... ("'Wert' holds no number").
std::string_view describeLineKind(LineKind kind);
// The same of a line read as a binary64 value (--accurate): too small is
// too small for a double.
std::string_view describeLineKind(LineKind kind, bool binary64);

// The value a line was read as, the way a person writes it: the shortest
// decimal that gives the same binary64 value (1, 12, 1.2, 123, -0.25,
// 1E-5, 1.2345678901234568E24), and 0 for a number too small for a Single,
// which is what is stored.
struct ReadValueText {
  std::array<char, 32> chars;
  size_t size;
  std::string_view view() const { return {chars.data(), size}; }
};
ReadValueText readValueText(const LineReading& reading);

}  // namespace korvanex
