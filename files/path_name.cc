#include "files/path_name.h"

#include <vector>

#include "files/upper_case.h"

namespace korvanex {
namespace {

constexpr size_t kMaxPathName = 129;
constexpr char kCurrentDrive = 'C';

constexpr std::string_view kDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                         "LPT1", "LPT2", "LPT3", "PIPE"};

bool isDeviceName(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return false;
  const std::string head = upperCase(name.substr(0, 4));
  for (std::string_view d : kDevices) {
    if (head == d) return true;
  }
  return false;
}

bool isForbidden(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if (c < 32) return true;
  switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<': case '=':
    case '>': case '[': case ']': case '|': case '*': case '?':
      return true;
    default:
      return false;
  }
}

struct NamePart {
  std::string text;  // as given, cut to 8.3
  char separator;    // the one in front of it
  bool fromCurrentDirectory;
};

// Cuts a part to eight characters, a point and three: the characters behind
// the eighth move into the extension. False when the part is refused.
bool shortenPart(std::string_view part, std::string* out) {
  if (part.empty() || part.front() == '.') return false;
  const size_t point = part.find('.');
  if (point != std::string_view::npos && part.find('.', point + 1) != std::string_view::npos) {
    return false;
  }
  std::string base(part.substr(0, point));
  std::string extension = point == std::string_view::npos ? "" : std::string(part.substr(point + 1));
  if (base.size() > 8) {
    extension = base.substr(8) + extension;
    base.resize(8);
  }
  if (extension.size() > 3) extension.resize(3);
  *out = extension.empty() ? base : base + "." + extension;
  return true;
}

}  // namespace

ResolvedName resolvePathName(std::string_view name, std::string_view currentDirectory) {
  ResolvedName result;
  if (isDeviceName(name)) {
    result.error = 68;
    return result;
  }
  char drive = kCurrentDrive;
  if (name.size() >= 2 && name[1] == ':') {
    drive = upperCase(name[0]);
    name.remove_prefix(2);
  }
  for (char c : name) {
    if (isForbidden(c)) {
      result.error = 64;
      return result;
    }
  }

  std::vector<NamePart> parts;
  const bool fromRoot = !name.empty() && (name.front() == '\\' || name.front() == '/');
  if (!fromRoot) {
    size_t start = 0;
    while (start < currentDirectory.size()) {
      size_t end = currentDirectory.find('/', start);
      if (end == std::string_view::npos) end = currentDirectory.size();
      if (end > start) {
        parts.push_back({std::string(currentDirectory.substr(start, end - start)), '\\', true});
      }
      start = end + 1;
    }
  }

  char separator = '\\';
  size_t start = 0;
  if (fromRoot) {
    separator = name.front();
    start = 1;
  }
  while (start <= name.size() && !name.empty()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == ".") {
    } else if (part == "..") {
      if (parts.empty()) {
        result.error = 64;
        return result;
      }
      parts.pop_back();
    } else {
      std::string shortened;
      if (!shortenPart(part, &shortened)) {
        result.error = 64;
        return result;
      }
      parts.push_back({shortened, separator, false});
    }
    if (end == name.size()) break;
    separator = name[end];
    start = end + 1;
  }

  result.pathName = std::string(1, drive) + ":";
  result.systemPath.clear();
  size_t currentDirectoryLength = 0;
  for (const NamePart& p : parts) {
    result.pathName += p.separator;
    result.pathName += upperCase(p.text);
    result.systemPath += '/';
    result.systemPath += p.text;
    if (p.fromCurrentDirectory) currentDirectoryLength += 1 + p.text.size();
  }
  if (parts.empty()) {
    result.pathName += '\\';
    result.systemPath.assign(1, '/');
  }
  // The name as the program sees it: "C:\" and what the name itself adds.
  if (result.pathName.size() - currentDirectoryLength > kMaxPathName) {
    result.error = 64;
    result.pathName.clear();
    result.systemPath.clear();
  }
  return result;
}

}  // namespace korvanex
