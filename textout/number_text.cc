/*
 * Turns binary32 and binary64 values into text of at most seven significant digits and offers it
 * as temporaries, plain strings and print items. The two numberBytes overloads settle zero,
 * infinity, NaN and the sign, then hand a positive finite magnitude to finiteNumberBytes, which
 * rounds it and picks the notation. Functions that work through a TextStorage make counted
 * temporaries and so can hit its limit; those without one take no slot.
 */
#include "textout/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace korvanex {
namespace {

constexpr int kShownDigits = 7;
constexpr int kExactDigits = 16;

// The sign position and body of a finite magnitude > 0 as bytes, after
// the sign.
std::string finiteNumberBytes(std::string text, double magnitude) {
  // The first 16 significant digits of the exact value, d.ddd...de+XX;
  // to_chars rounds correctly.
  char buf[32];
  // The precision of 15 counts digits after the point, so 16 come out in all. The longest result,
  // such as 4.940656458412465e-324, takes 22 bytes and fits buf, so only the end pointer is read.
  const char* const end = std::to_chars(buf, buf + sizeof buf, magnitude,
                                        std::chars_format::scientific, kExactDigits - 1).ptr;
  const std::string_view scientific(buf, static_cast<size_t>(end - buf));
  const size_t mark = scientific.find('e');
  std::string digits(1, scientific[0]);
  digits.append(scientific.substr(2, mark - 2));
  int exponent10 = 0;  // E of 0.d1d2... * 10^E
  // from_chars accepts a minus but no plus, so a plus is stepped over. 67.615 ends in e+01 here;
  // adding 1 makes it 0.67615 * 10^2.
  std::from_chars(buf + mark + (scientific[mark + 1] == '+' ? 2 : 1), end, exponent10);
  exponent10 += 1;

  // Seven digits by the 8th alone; digits 9 to 16 never take part.
  if (digits.size() > kShownDigits) {
    const bool up = digits[kShownDigits] >= '5';
    digits.resize(kShownDigits);
    if (up) {
      // A 9 that becomes 10 is dropped and the carry moves left.
      while (!digits.empty() && digits.back() == '9') digits.pop_back();
      if (digits.empty()) {
        // For 9999999.5 all seven nines are popped, digits becomes 1 and exponent10 goes from 7 to
        // 8, which ends as 1E+07.
        digits.push_back('1');  // the carry ran past the first digit
        exponent10 += 1;
      } else {
        digits.back() += 1;
      }
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const int n = static_cast<int>(digits.size());
  const int e = exponent10 - n;  // magnitude = digits * 10^e
  // Here -e is the number of decimals and n + e the number of digits before the point. 1.5E-7 has
  // digits 15 and e = -8, so it takes the exponent form.
  if (e >= -kShownDigits && n + e <= kShownDigits) {
    if (n + e <= 0) {
      text += '.';
      // With digits 1 and e = -5, n + e is -4: four zeros follow the point, giving .00001.
      text.append(-(n + e), '0');
      text += digits;
    } else if (e >= 0) {
      text += digits;
      text.append(e, '0');
    } else {
      text.append(digits, 0, n + e);
      text += '.';
      text.append(digits, n + e);
    }
    return text;
  }

  const int p = n + e - 1;
  text += digits[0];
  if (n > 1) {
    text += '.';
    text.append(digits, 1);
  }
  text += 'E';
  text += p < 0 ? '-' : '+';
  const int absP = p < 0 ? -p : p;
  // The exponent has at least two digits; a binary64 value can need three, as in 1E+100.
  if (absP < 10) text += '0';
  text += std::to_string(absP);
  return text;
}

// The sign position and body of x as bytes.
std::string numberBytes(Single x) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t magnitudeBits = bits & 0x7FFFFFFFu;
  // The sign bit is already masked off, so -0 gives the same text as 0.
  if (magnitudeBits == 0) return " 0";

  std::string text(1, (bits >> 31) != 0 ? '-' : ' ');
  if ((magnitudeBits >> 23) == 0xFF) {
    if ((magnitudeBits & 0x7FFFFF) == 0) return text + "1.#INF";
    return text + (bits == 0xFFC00000u ? "1.#IND" : "1.#NAN");
  }
  // The widening to binary64 is exact.
  return finiteNumberBytes(std::move(text),
                           static_cast<double>(std::bit_cast<Single>(magnitudeBits)));
}

std::string numberBytes(double x) {
  // This holds for -0 too, while a NaN compares unequal and goes on to the isnan test.
  if (x == 0) return " 0";
  std::string text(1, std::signbit(x) ? '-' : ' ');
  if (std::isinf(x)) return text + "1.#INF";
  if (std::isnan(x)) return text + "1.#NAN";
  return finiteNumberBytes(std::move(text), std::fabs(x));
}

}  // namespace

TempText numberText(TextStorage& storage, Single x) { return makeText(storage, numberBytes(x)); }

std::string trimmedNumberText(TextStorage& storage, Single x) {
  // The untrimmed temporary is still alive when the trimmed one is made, so this needs two free
  // places in the storage.
  return trimLeadingBlanks(storage, numberText(storage, x)).bytes();
}

std::string printedNumberText(Single x) { return numberBytes(x) + ' '; }

TempText trimLeadingBlanks(TextStorage& storage, TextArg text) {
  const std::string_view v = text.view();
  const size_t first = v.find_first_not_of(' ');
  return makeText(storage,
                  first == std::string_view::npos ? std::string_view() : v.substr(first));
}

void printNumber(PrintTarget& target, TextStorage& storage, Single x) {
  const TempText printed = makeText(storage, numberBytes(x) + ' ');
  printItem(target, printed.bytes(), false);
}

void printNumberLine(PrintTarget& target, TextStorage& storage, Single x) {
  const TempText printed = makeText(storage, numberBytes(x) + ' ');
  printItem(target, printed.bytes(), true);
}

void printAccurateNumberLine(PrintTarget& target, TextStorage& storage, double x) {
  const TempText printed = makeText(storage, numberBytes(x) + ' ');
  printItem(target, printed.bytes(), true);
}

void printAccurateNumber(PrintTarget& target, TextStorage& storage, double x) {
  const TempText printed = makeText(storage, numberBytes(x) + ' ');
  printItem(target, printed.bytes(), false);
}

std::string percentageText(const Percentage& p) {
  // Needs scale between 0 and the number of digits, since the subtraction is unsigned. {"5", 1}
  // gives whole = 0, hence the added 0 before the point.
  const size_t whole = p.digits.size() - static_cast<size_t>(p.scale);
  std::string text = whole == 0 ? "0" : p.digits.substr(0, whole);
  if (p.scale > 0) text += "." + p.digits.substr(whole);
  return text;
}

std::string accurateNumberText(double x) { return numberBytes(x); }

std::string trimmedAccurateNumberText(double x) {
  std::string text = numberBytes(x);
  // numberBytes puts exactly one blank or minus first, so dropping one byte is enough.
  return text[0] == ' ' ? text.substr(1) : text;
}

}  // namespace korvanex
