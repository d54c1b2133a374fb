// Upper case as the program's names, modes and number marks know it: the
// ASCII letters a to z, whatever the locale says.
#pragma once

#include <string>
#include <string_view>

namespace korvanex {

inline char upperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperCase(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = upperCase(c);
  return u;
}

}  // namespace korvanex
