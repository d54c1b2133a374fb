#include "textout/number_text.h"

#include <charconv>
#include <string>

namespace korvanex {

// Provisional: seven significant digits by the library's own formatting.
TempText numberText(Single x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(x),
                         std::chars_format::general, 7);
  std::string text(x < 0 ? "" : " ");
  text.append(buf, r.ptr);
  return makeText(text);
}

TempText trimLeadingBlanks(TextArg text) {
  std::string_view v = text.view();
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  return makeText(v);
}

void printNumber(Single x) {
  TempText t = numberText(x);
  printItem(t.bytes() + " ", false);
}

void printNumberLine(Single x) {
  TempText t = numberText(x);
  printItem(t.bytes() + " ", true);
}

}  // namespace korvanex
