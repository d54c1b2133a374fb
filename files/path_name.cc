#include "files/path_name.h"

#include <algorithm>
#include <string>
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

// A part of the name, cut to 8.3: never more than twelve characters.
struct NamePart {
  char text[12];
  uint8_t length;
  char separator;  // the one in front of it
  std::string_view view() const { return {text, length}; }
};

// Cuts a part to eight characters, a point and three: the characters behind
// the eighth move into the extension. False when the part is refused.
bool shortenPart(std::string_view part, NamePart* out) {
  if (part.empty() || part.front() == '.') return false;
  const size_t point = part.find('.');
  if (point != std::string_view::npos && part.find('.', point + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view base = part.substr(0, point);
  const std::string_view extension =
      point == std::string_view::npos ? std::string_view() : part.substr(point + 1);
  // The base's ninth character on goes in front of the extension.
  const std::string_view moved = base.size() > 8 ? base.substr(8) : std::string_view();
  const size_t baseLength = std::min<size_t>(base.size(), 8);
  size_t n = 0;
  for (size_t i = 0; i < baseLength; ++i) out->text[n++] = base[i];
  const size_t extensionLength = std::min<size_t>(moved.size() + extension.size(), 3);
  if (extensionLength > 0) {
    out->text[n++] = '.';
    for (size_t i = 0; i < extensionLength; ++i) {
      out->text[n++] = i < moved.size() ? moved[i] : extension[i - moved.size()];
    }
  }
  out->length = static_cast<uint8_t>(n);
  return true;
}

// The parts of the current directory, one after the other; empty ones (two
// slashes) are none.
class DirectoryParts {
 public:
  explicit DirectoryParts(std::string_view directory) : rest_(directory) {}
  bool next(std::string_view* part) {
    while (!rest_.empty()) {
      const size_t end = std::min(rest_.find('/'), rest_.size());
      *part = rest_.substr(0, end);
      rest_.remove_prefix(end == rest_.size() ? end : end + 1);
      if (!part->empty()) return true;
    }
    return false;
  }

 private:
  std::string_view rest_;
};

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

  // The current directory's parts come first, unless the name starts from
  // the root; ".." takes away the part before it, the name's own or the
  // current directory's last.
  const bool fromRoot = !name.empty() && (name.front() == '\\' || name.front() == '/');
  size_t directoryParts = 0;  // the first ones of the current directory
  if (!fromRoot) {
    DirectoryParts parts(currentDirectory);
    for (std::string_view part; parts.next(&part);) ++directoryParts;
  }
  std::vector<NamePart> parts;
  char separator = '\\';
  size_t start = 0;
  if (fromRoot) {
    separator = name.front();
    start = 1;
  }
  while (start <= name.size() && !name.empty()) {
    size_t end = start;
    while (end < name.size() && name[end] != '\\' && name[end] != '/') ++end;
    const std::string_view part = name.substr(start, end - start);
    if (part == ".") {
    } else if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      } else if (directoryParts > 0) {
        --directoryParts;
      } else {
        result.error = 64;
        return result;
      }
    } else {
      NamePart shortened;
      if (!shortenPart(part, &shortened)) {
        result.error = 64;
        return result;
      }
      shortened.separator = separator;
      parts.push_back(shortened);
    }
    if (end == name.size()) break;
    separator = name[end];
    start = end + 1;
  }

  // The name as the program sees it: "C:\" and what the name itself adds.
  // With no part at all, it is the root.
  const bool none = directoryParts == 0 && parts.empty();
  size_t nameLength = none ? 3 : 2;
  for (const NamePart& p : parts) nameLength += 1 + p.length;
  if (nameLength > kMaxPathName) {
    result.error = 64;
    return result;
  }
  // Each part with its separator, written once into room made for all.
  size_t directoryLength = 0;
  DirectoryParts kept(currentDirectory);
  std::string_view part;
  for (size_t i = 0; i < directoryParts && kept.next(&part); ++i) directoryLength += 1 + part.size();
  result.pathName.resize(nameLength + directoryLength);
  result.systemPath.resize(none ? 1 : nameLength + directoryLength - 2);
  char* identity = result.pathName.data();
  char* system = result.systemPath.data();
  const auto put = [&identity, &system](char separator, std::string_view text) {
    *identity++ = separator;
    *system++ = '/';
    for (char c : text) {
      *identity++ = upperCase(c);
      *system++ = c;
    }
  };
  *identity++ = drive;
  *identity++ = ':';
  DirectoryParts directory(currentDirectory);
  for (size_t i = 0; i < directoryParts && directory.next(&part); ++i) put('\\', part);
  for (const NamePart& p : parts) put(p.separator, p.view());
  if (none) put('\\', {});
  return result;
}

}  // namespace korvanex
