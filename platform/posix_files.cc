// The file side of the POSIX platform. Every errno is sorted into the
// program's reasons in faultOf, and nowhere else; a failed call returns the
// reason with the system's words for the errno, taken at once.
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix_platform.h"

namespace korvanex {

// Opening takes the lowest free descriptor, so the streams are opened in
// order. Where /dev/null cannot be opened (a bare chroot), a pipe with its
// other end closed takes its place: it reads as empty, and a write to it fails
// as to a reader that has gone away, which the run takes as no fault.
void PosixPlatform::openClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null >= 0) {
      if (null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
      continue;
    }
    int ends[2];
    if (::pipe(ends) != 0) continue;
    const int kept = fd == 0 ? ends[0] : ends[1];
    if (kept != fd) ::dup2(kept, fd);
    for (const int end : ends) {
      if (end != fd) ::close(end);
    }
  }
}

// The one table from errno to the program's reasons. ENOENT is a missing
// file here; openFile and createFile turn it into a missing path when the
// directory itself is not there.
FileFault PosixPlatform::faultOf(int error, bool creating) {
  switch (error) {
    case 0: return FileFault::kNone;
    case ENOENT: return FileFault::kFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return FileFault::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return FileFault::kAccessDenied;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return FileFault::kLockConflict;
    case EROFS: return FileFault::kWriteProtected;
    case ENOSPC:
    case EDQUOT: return creating ? FileFault::kNoDirectoryEntry : FileFault::kDiskFull;
    case EFBIG: return FileFault::kDiskFull;
    case EMFILE:
    case ENFILE: return FileFault::kTooManyOpen;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return FileFault::kNotReady;
    case EMEDIUMTYPE: return FileFault::kBadMedium;
    case EIO: return FileFault::kDeviceFault;
    case EPIPE: return FileFault::kClosedByReader;
    default: return FileFault::kOther;
  }
}

namespace {

// A failed call: the fault, and the system's words for error. A negative
// error (a link of another user) has none and takes the fault's own.
FileError failure(FileFault f, int error) {
  return FileError(f, error > 0 ? std::strerror(error) : faultDescription(f));
}

// How a call ended whose errno was error (0: without a fault).
FileError errorOf(int error, bool creating) {
  if (error == 0) return {};
  return failure(PosixPlatform::faultOf(error, creating), error);
}

// ENOENT on a path whose directory does not exist is a missing path.
FileFault missingFault(const std::string& path, int error, bool creating) {
  if (error == ENOENT) {
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0              ? "/"
                                                      : path.substr(0, slash);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FileFault::kPathNotFound;
  }
  return PosixPlatform::faultOf(error, creating);
}

// Asked before every open: a path within the system's usual limit comes
// through a buffer on the stack, a deeper one through a growing string.
std::string workingDirectory() {
  char usual[4096];
  if (::getcwd(usual, sizeof usual) != nullptr) return usual;
  if (errno != ERANGE) return "";  // removed, or not reachable
  std::string buf(2 * sizeof usual, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "";  // removed, or not reachable
    buf.resize(buf.size() * 2);
  }
  buf.resize(buf.find('\0'));
  return buf;
}

}  // namespace

// A path inside the current directory goes to the system relative to it,
// so that a working directory deeper than the system's path limit still
// reaches its files.
std::string PosixPlatform::shortened(const std::string& path) const {
  std::string asked;
  const std::string& cwd = knownDirectory_.empty() ? (asked = workingDirectory()) : knownDirectory_;
  if (cwd.empty()) return path;
  if (path == cwd) return ".";
  if (cwd != "/" && path.size() > cwd.size() && path.compare(0, cwd.size(), cwd) == 0 &&
      path[cwd.size()] == '/') {
    return path.substr(cwd.size() + 1);
  }
  return path;
}

std::string PosixPlatform::currentDirectory() {
  knownDirectory_ = workingDirectory();
  return knownDirectory_;
}

std::string PosixPlatform::matchNameIgnoringCase(const std::string& directory,
                                                 const std::string& name) {
  const std::string dirPath = shortened(directory);
  const std::string full = dirPath + "/" + name;
  struct stat st {};
  const bool there = ::lstat(full.c_str(), &st) == 0;
  if (dirPath == "." && (there || errno == ENOENT)) lastLook_ = {name, there, st};
  if (there) return name;
  DIR* dir = ::opendir(dirPath.c_str());
  if (dir == nullptr) return name;
  std::string found;
  int matches = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string entry = e->d_name;
    if (entry.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < entry.size() && same; ++i) {
      same = std::tolower(static_cast<unsigned char>(entry[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    }
    if (same) {
      found = entry;
      ++matches;
    }
  }
  ::closedir(dir);
  return matches == 1 ? found : name;
}

namespace {

constexpr int kMaxLinks = 40;  // as the system allows on one path
// How often a name that changes under the program (a file swapped for a
// link, removed, created) is looked up again before the change is the answer.
constexpr int kAttempts = 8;

// Puts the parts of text between its slashes on parts, the last one first,
// so that a walk takes them from the back in order: "a//b/c" -> c, b, a.
void pushPartsLastFirst(std::vector<std::string>& parts, const std::string& text) {
  size_t end = text.size();
  while (end > 0) {
    const size_t slash = text.rfind('/', end - 1);
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin) parts.push_back(text.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

int openPath(int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Where a path leads: the directory that holds its last part, and that part,
// which is no symbolic link. dir is a descriptor of the directory itself,
// so what is done there cannot be sent elsewhere by renaming a directory.
struct Place {
  int dir = -1;
  std::string leaf;
  bool exists = false;
  struct stat found {};  // what leaf was when the walk looked, where it exists
  // leaf is a link of /proc to a file that is open (a pipe, a terminal, a
  // process substitution's /dev/fd/63): its text ("pipe:[4711]") names no
  // path, and only the system can follow it.
  bool systemLink = false;
  Place() = default;
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  ~Place() { reset(); }
  void reset() {
    if (dir >= 0) ::close(dir);
    dir = -1;
  }
};

bool trustedLink(const struct stat& st) { return st.st_uid == ::geteuid() || st.st_uid == 0; }

// Whether the file open on fd lies on the file system of /proc.
bool onProc(int fd) {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Walks the path part by part without letting the system follow any link:
// each link is opened as itself, judged by its owner and read, and its
// target walked in turn. seen: a look just taken at the path, if it is one.
// Returns 0 or the errno of the failure; -1 for a link that another user
// owns.
int resolve(const std::string& path, Place* place, const NameLook& seen) {
  place->reset();
  // A name in the working directory that is no link needs no walk: the
  // working directory itself is the place (the open that follows refuses a
  // link put there meanwhile, and the walk is made then).
  if (path.find('/') == std::string::npos && path != "." && path != ".." && !path.empty()) {
    struct stat& st = place->found;
    bool found;
    int error = 0;
    if (seen.name == path) {
      found = seen.found;
      st = seen.st;
      if (!found) error = ENOENT;
    } else {
      found = ::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (!found) error = errno;
    }
    if (found ? !S_ISLNK(st.st_mode) : error == ENOENT) {
      place->dir = AT_FDCWD;
      place->leaf = path;
      place->exists = found;
      return 0;
    }
  }
  std::vector<std::string> parts;  // what is left to walk, last part first
  const auto push = [&parts](const std::string& text) { pushPartsLastFirst(parts, text); };
  auto restart = [place](bool fromRoot) {
    place->reset();
    place->dir = openPath(AT_FDCWD, fromRoot ? "/" : ".", O_PATH | O_DIRECTORY);
    return place->dir >= 0;
  };
  if (!restart(!path.empty() && path[0] == '/')) return errno;
  push(path);
  if (parts.empty()) parts.push_back(".");
  int links = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.back());
    parts.pop_back();
    const bool last = parts.empty();
    if (part == "." && !last) continue;
    const int fd = openPath(place->dir, part.c_str(), O_PATH | O_NOFOLLOW);
    if (fd < 0) {
      if (errno == ENOENT && last) {
        place->leaf = part;
        place->exists = false;
        return 0;
      }
      return errno == ENOENT ? ENOTDIR : errno;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!trustedLink(st)) {
        ::close(fd);
        return -1;
      }
      if (++links > kMaxLinks) {
        ::close(fd);
        return ELOOP;
      }
      std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
      const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
      const int error = errno;
      ::close(fd);
      if (n < 0) return error;
      if (static_cast<size_t>(n) >= target.size()) return ELOOP;  // changed while read
      target.resize(static_cast<size_t>(n));
      if (target.empty()) return ENOENT;
      if (last && target[0] != '/' && onProc(place->dir)) {
        place->leaf = part;
        place->exists = true;
        place->systemLink = true;
        return 0;
      }
      push(target);
      if (target[0] == '/' && !restart(true)) return errno;
      if (parts.empty()) parts.push_back(".");
      continue;
    }
    if (last) {
      ::close(fd);
      place->leaf = part;
      place->exists = true;
      place->found = st;
      return 0;
    }
    if (!S_ISDIR(st.st_mode)) {
      ::close(fd);
      return ENOTDIR;
    }
    ::close(place->dir);
    place->dir = fd;
  }
  return 0;
}

// The fault of a failed walk or open. A missing directory on the way is a
// missing path, as ENOTDIR and ELOOP are.
FileError placeError(int error, bool creating) {
  if (error < 0) return failure(FileFault::kForeignLink, error);
  return errorOf(error, creating);
}

// Six characters for the name of a new file; unique enough with the
// exclusive create, which tries again on a clash. *bits holds what is left
// of the run's random bits: taken from the system once, then stirred on.
std::string randomSuffix(uint64_t* bits) {
  static constexpr char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  if (*bits == 0 && ::getrandom(bits, sizeof *bits, GRND_NONBLOCK) != sizeof *bits) {
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    *bits = static_cast<uint64_t>(ts.tv_nsec) * 0x9E3779B97F4A7C15ull ^
            static_cast<uint64_t>(::getpid()) << 32;
  }
  // The next state and its mixed bits (splitmix64).
  *bits += 0x9E3779B97F4A7C15ull;
  uint64_t z = *bits;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  std::string s(6, 'x');
  for (char& c : s) {
    c = kChars[z % 62];
    z /= 62;
  }
  return s;
}

// Writes the n bytes into the file at offset; returns 0 or the errno.
// *stored: how many went out.
int writeAt(int fd, const uint8_t* bytes, size_t n, off_t offset, size_t* stored);
// Cuts the file off at size; returns 0 or the errno.
int cutAt(int fd, off_t size);

// Opens the file at place for writing in place, without following a link,
// into *target, and tells what it is; false with errno set where either
// fails.
bool openTarget(int* target, const Place& place, struct stat* st) {
  *target = openPath(place.dir, place.leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  if (*target < 0) return false;
  if (::fstat(*target, st) == 0) return true;
  const int error = errno;
  ::close(*target);
  *target = -1;
  errno = error;
  return false;
}

}  // namespace

FileError PosixPlatform::openFile(const std::string& path, FileHandle* handle) {
  const std::string systemPath = shortened(path);
  for (int attempt = 0;; ++attempt) {
    Place place;
    const int error = resolve(systemPath, &place, takeLook());
    if (error != 0) return placeError(error, false);
    if (!place.exists) return failure(FileFault::kFileNotFound, ENOENT);
    // Opened without blocking, so that a named pipe nobody writes to cannot
    // hold the run at its open; reading blocks as usual.
    const int fd = openPath(place.dir, place.leaf.c_str(),
                            O_RDONLY | (place.systemLink ? 0 : O_NOFOLLOW) | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      // Swapped for a link or removed since the walk: look again.
      if ((errno == ELOOP || errno == ENOENT) && attempt < kAttempts) continue;
      return placeError(errno, false);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      return errorOf(error, false);
    }
    // A regular file reads alike either way.
    if (!S_ISREG(st.st_mode)) {
      const int status = ::fcntl(fd, F_GETFL);
      if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    if (terminalInput_.expected && terminalInput_.fd < 0 && S_ISCHR(st.st_mode) &&
        st.st_rdev == terminalInput_.device && ::isatty(fd) == 1) {
      terminalInput_.fd = fd;
    }
    *handle = fd;
    lastOpened_ = fd;
    lastOpenedIdentity_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return {};
  }
}

FileError PosixPlatform::createFile(const std::string& path) {
  Place place;
  const int error = resolve(shortened(path), &place, takeLook());
  if (error != 0) return placeError(error, true);
  if (place.exists) return {};
  const int fd = openPath(place.dir, place.leaf.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return {};  // made meanwhile: judged when opened
    return placeError(errno, true);
  }
  if (::close(fd) != 0 && errno != EINTR) return errorOf(errno, true);
  return {};
}

FileError PosixPlatform::openReplacement(const std::string& path, FileHandle* handle,
                                         FileIdentity* replaced) {
  *replaced = {};
  const std::string systemPath = shortened(path);
  for (int attempt = 0;; ++attempt) {
    auto r = std::make_unique<Replacement>();
    Place place;
    const int error = resolve(systemPath, &place, takeLook());
    if (error != 0) return placeError(error, true);
    struct stat st {};
    if (place.exists) {
      st = place.found;
      if (S_ISDIR(st.st_mode)) return placeError(EISDIR, false);
      if (S_ISREG(st.st_mode)) {
        // A regular file is replaced, never written, so it is not opened:
        // it must be one the run may write, judged as an open for writing
        // judges it, and what the walk saw of it gives its identity, owner
        // and mode. A link put at the name meanwhile is judged as itself;
        // the exchange then takes it away, its target untouched.
        if (::faccessat(place.dir, place.leaf.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
          if (errno == ENOENT && attempt < kAttempts) continue;
          return placeError(errno, false);
        }
      } else {
        // Anything else takes the bytes itself, and is judged as it is
        // opened: a link put in its place fails the open.
        if (!openTarget(&r->target, place, &st)) {
          if ((errno == ELOOP || errno == ENOENT) && attempt < kAttempts) continue;
          return placeError(errno, false);
        }
      }
      replaced->device = static_cast<uint64_t>(st.st_dev);
      replaced->inode = static_cast<uint64_t>(st.st_ino);
      r->identity = *replaced;
      if (!S_ISREG(st.st_mode)) {
        // A device or a pipe takes the bytes itself, blocking as usual.
        const int status = ::fcntl(r->target, F_GETFL);
        if (status >= 0) ::fcntl(r->target, F_SETFL, status & ~O_NONBLOCK);
        r->inPlace = true;
        r->regular = false;
        *handle = r->target;
        r->target = -1;
        replacements_[*handle] = std::move(r);
        return {};
      }
      r->oldSize = st.st_size;
    }
    // The new file: private until its mode is set, never through a link.
    int fd = -1;
    int createError = 0;
    for (int clash = 0; clash < 100 && fd < 0; ++clash) {
      // Within the system's limit of 255 bytes for a name.
      r->newName = "." + place.leaf.substr(0, 240) + "." + randomSuffix(&suffixBits_);
      fd = openPath(place.dir, r->newName.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY,
                    place.exists ? st.st_mode & 0777 : 0666);
      createError = fd < 0 ? errno : 0;
      if (fd < 0 && createError != EEXIST) break;
    }
    if (fd < 0) {
      const bool noNewFile =
          createError == EACCES || createError == EPERM || createError == EROFS;
      if (place.exists && noNewFile) {
        // The directory takes no new file, but the file can be written: in
        // place, as the file allows, with its old content at hand to put
        // back should the new line not go in whole. The file opened must be
        // the one judged; one put there meanwhile is looked at anew.
        if (r->target < 0) {
          struct stat now {};
          if (!openTarget(&r->target, place, &now)) {
            if ((errno == ELOOP || errno == ENOENT) && attempt < kAttempts) continue;
            return placeError(errno, false);
          }
          if (now.st_dev != st.st_dev || now.st_ino != st.st_ino || !S_ISREG(now.st_mode)) {
            if (attempt < kAttempts) continue;
            return placeError(ENOENT, false);
          }
          r->oldSize = now.st_size;
        }
        r->inPlace = true;
        r->newName.clear();
        r->keepOldContent();
        *handle = r->target;
        r->target = -1;
        replacements_[*handle] = std::move(r);
        return {};
      }
      if (createError == ENOENT && attempt < kAttempts) continue;
      return placeError(createError, !place.exists);
    }
    if (place.exists) {
      // The old file's owner and group where the run may give them (root,
      // or a group of the runner's), then its mode; each only where the new
      // file did not get it already. A new file in a directory with the
      // set-group-ID bit takes the directory's group, so there the group is
      // always set.
      const bool ownGroup = st.st_gid == runnerGroup_ && !setGroupDirectory(place.dir);
      if ((st.st_uid != runner_ || !ownGroup) && ::fchown(fd, st.st_uid, st.st_gid) != 0 &&
          ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Owned by the runner, as any file the run makes.
      }
      if ((st.st_mode & 07777) != (st.st_mode & 0777 & ~fileModeMask()) &&
          ::fchmod(fd, st.st_mode & 07777) != 0) {
        const int modeError = errno;
        ::close(fd);
        ::unlinkat(place.dir, r->newName.c_str(), 0);
        return errorOf(modeError, false);
      }
      // An old file opened is let go before the rename: the system then
      // frees it at the rename instead of keeping it as an open file
      // without a name.
      if (r->target >= 0) ::close(r->target);
      r->target = -1;
    }
    r->dir = place.dir;
    place.dir = -1;
    r->leaf = place.leaf;
    r->replacing = place.exists;
    *handle = fd;
    replacements_[fd] = std::move(r);
    return {};
  }
}

void PosixPlatform::Replacement::keepOldContent() {
  // A result file is a line; a larger file in its place is written without
  // a copy to put back.
  constexpr off_t kKept = 1 << 16;
  if (oldSize > kKept) return;
  oldContent.resize(static_cast<size_t>(oldSize));
  size_t got = 0;
  while (got < oldContent.size()) {
    const ssize_t n = ::pread(target, oldContent.data() + got, oldContent.size() - got,
                              static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  keptOld = got == oldContent.size();
}

void PosixPlatform::Replacement::putBackOldContent() {
  if (!keptOld) return;
  size_t stored = 0;
  if (writeAt(target, reinterpret_cast<const uint8_t*>(oldContent.data()), oldContent.size(), 0,
              &stored) == 0 &&
      stored == oldContent.size()) {
    cutAt(target, oldSize);
  }
  written = 0;
}

// The bytes go at the end of what was written so far. The part of the
// first write beyond the old end goes first, so that a lack of room is
// found before an old byte has changed; whatever fails then, the old
// content is put back.
int PosixPlatform::Replacement::writeInPlace(const uint8_t* bytes, size_t n, size_t* stored) {
  size_t done = 0;
  int error = 0;
  const off_t end = written + static_cast<off_t>(n);
  if (written < oldSize && end > oldSize) {
    const size_t over = static_cast<size_t>(oldSize - written);
    size_t tail = 0;
    error = writeAt(target, bytes + over, n - over, oldSize, &tail);
    if (error == 0 && tail == n - over) error = writeAt(target, bytes, over, written, &done);
    if (error == 0 && done == over) done = n;
    else if (error == 0) error = ENOSPC;
  } else {
    error = writeAt(target, bytes, n, written, &done);
    if (error == 0 && done < n) error = ENOSPC;
  }
  if (error != 0) {
    putBackOldContent();
    if (stored != nullptr) *stored = 0;
    return error == ENOSPC && stored != nullptr ? 0 : error;
  }
  written = end;
  if (stored != nullptr) *stored = n;
  return 0;
}

PosixPlatform::Replacement::~Replacement() {
  if (target >= 0) ::close(target);
  if (dir >= 0) ::close(dir);
}

FileError PosixPlatform::commitReplacement(FileHandle handle) {
  auto it = replacements_.find(handle);
  if (it == replacements_.end()) return errorOf(EBADF, false);
  std::unique_ptr<Replacement> r = std::move(it->second);
  replacements_.erase(it);
  if (r->inPlace) {
    int error = 0;
    // Whatever is left of the old content behind the new goes.
    if (r->regular && r->oldSize > r->written) error = cutAt(handle, r->written);
    if (::close(handle) != 0 && errno != EINTR && error == 0) error = errno;
    return errorOf(error, false);
  }
  // Closed first: a fault the system reports only at the close keeps the
  // old file.
  if (::close(handle) != 0 && errno != EINTR) {
    const int closeError = errno;
    ::unlinkat(r->dir, r->newName.c_str(), 0);
    return errorOf(closeError, false);
  }
  // Over an old file the two are exchanged in one step and the old one,
  // now under the new file's name, removed: a reader sees the old file or
  // the new. (A rename over the old file does the same, but some file
  // systems then write the new file's blocks out at once, which costs a
  // run a multiple of its time.) Where the system cannot exchange, the
  // rename.
  int renameError = 0;
  if (r->replacing) {
    if (::renameat2(r->dir, r->newName.c_str(), r->dir, r->leaf.c_str(), RENAME_EXCHANGE) == 0) {
      if (::unlinkat(r->dir, r->newName.c_str(), 0) == 0 || errno == ENOENT) return {};
      // The new file is in place, but the old one stays beside it: said,
      // since a reader of the directory would find the old line there.
      const int error = errno;
      return FileError(faultOf(error, false), "old content left in " + quotedName(r->newName) +
                                                  ": " + std::strerror(error));
    }
    // Only a system that cannot exchange, or an old file gone meanwhile,
    // leaves it to the rename; any other failure is the failure.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOENT) {
      renameError = errno;
    }
  }
  if (renameError == 0) {
    if (::renameat(r->dir, r->newName.c_str(), r->dir, r->leaf.c_str()) == 0) return {};
    renameError = errno;
  }
  const bool refused = renameError == EPERM || renameError == EACCES;
  ::unlinkat(r->dir, r->newName.c_str(), 0);
  if (!refused || !r->replacing) return errorOf(renameError, false);
  // A directory that takes new files but will not let this run replace
  // the file (sticky, the file another user's): in place after all, in the
  // file that was judged at the open.
  Replacement inPlace;
  inPlace.target = openPath(r->dir, r->leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  if (inPlace.target < 0 || ::fstat(inPlace.target, &st) != 0 ||
      FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)} !=
          r->identity) {
    return errorOf(renameError, false);
  }
  inPlace.oldSize = st.st_size;
  inPlace.keepOldContent();
  int error = inPlace.writeInPlace(reinterpret_cast<const uint8_t*>(r->bytes.data()),
                                   r->bytes.size(), nullptr);
  if (error == 0 && inPlace.oldSize > inPlace.written) error = cutAt(inPlace.target, inPlace.written);
  if (::close(inPlace.target) != 0 && errno != EINTR && error == 0) error = errno;
  inPlace.target = -1;
  return errorOf(error, false);
}

void PosixPlatform::discardReplacement(FileHandle handle) {
  auto it = replacements_.find(handle);
  if (it == replacements_.end()) return;
  std::unique_ptr<Replacement> r = std::move(it->second);
  replacements_.erase(it);
  if (r->inPlace && r->regular && r->written > 0) {
    r->target = handle;
    r->putBackOldContent();
    r->target = -1;
  }
  ::close(handle);
  if (!r->newName.empty()) ::unlinkat(r->dir, r->newName.c_str(), 0);
}

// A regular file of a file system whose files are made as they are read
// (/proc, /sys and their kin) tells no size of what it holds.
bool PosixPlatform::isStream(FileHandle handle) {
  if (handle == standardInput()) return true;
  struct stat st {};
  if (::fstat(handle, &st) != 0) return false;  // the read says what is wrong
  if (!S_ISREG(st.st_mode)) return true;
  struct statfs fs {};
  if (::fstatfs(handle, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
    case PSTOREFS_MAGIC:
      return true;
    default:
      return false;
  }
}

bool PosixPlatform::stdinBringsData() {
  struct stat st {};
  return ::fstat(0, &st) == 0 &&
         (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_size > 0));
}

FileError PosixPlatform::closeFile(FileHandle handle) {
  if (handle == lastOpened_) lastOpened_ = -1;
  if (::close(handle) != 0 && errno != EINTR) return errorOf(errno, false);
  return {};
}

FileError PosixPlatform::readFile(FileHandle handle, uint8_t* buffer, size_t n, size_t* got) {
  for (;;) {
    const ssize_t r = ::read(handle, buffer, n);
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      if (r == 0 && n > 0 && handle == terminalInput_.fd) endTerminalInput(true);
      return {};
    }
    if (errno != EINTR) return errorOf(errno, false);
  }
}

namespace {

// Writes all n bytes by write(done), which writes from the done-th byte
// on and returns what write(2) does; returns 0 or the errno. *stored: how
// many went out.
template <typename Write>
int writeWhole(size_t n, size_t* stored, Write write) {
  size_t done = 0;
  while (done < n) {
    const ssize_t w = write(done);
    if (w < 0) {
      if (errno == EINTR) continue;
      *stored = done;
      return errno;
    }
    if (w == 0) break;
    done += static_cast<size_t>(w);
  }
  *stored = done;
  return 0;
}

int writeAll(int fd, const uint8_t* bytes, size_t n, size_t* stored) {
  return writeWhole(n, stored, [&](size_t done) { return ::write(fd, bytes + done, n - done); });
}

int writeAt(int fd, const uint8_t* bytes, size_t n, off_t offset, size_t* stored) {
  return writeWhole(n, stored, [&](size_t done) {
    return ::pwrite(fd, bytes + done, n - done, offset + static_cast<off_t>(done));
  });
}

int cutAt(int fd, off_t size) {
  while (::ftruncate(fd, size) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

FileError PosixPlatform::writeFile(FileHandle handle, const uint8_t* bytes, size_t n,
                                   size_t* stored) {
  *stored = 0;
  auto it = replacements_.find(handle);
  Replacement* r = it == replacements_.end() ? nullptr : it->second.get();
  int error;
  if (r != nullptr && r->inPlace && r->regular) {
    r->target = handle;
    error = r->writeInPlace(bytes, n, stored);
    r->target = -1;
  } else {
    error = writeAll(handle, bytes, n, stored);
  }
  if (r != nullptr && !r->inPlace) r->bytes.append(reinterpret_cast<const char*>(bytes), *stored);
  FileError e = errorOf(error, false);
  // A full medium stores less than asked; the caller sees that, and is told
  // why the rest found no room.
  if (e.fault == FileFault::kDiskFull) e.fault = FileFault::kNone;
  if (*stored < n && e.reason.empty()) e.reason = faultDescription(FileFault::kDiskFull);
  return e;
}

FileError PosixPlatform::fileIdentity(FileHandle handle, FileIdentity* identity) {
  if (handle >= 0 && handle == lastOpened_) {
    *identity = lastOpenedIdentity_;
    return {};
  }
  struct stat st {};
  if (::fstat(handle, &st) != 0) return errorOf(errno, false);
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  return {};
}

FileError PosixPlatform::lockDirectory(const std::string& path) {
  // The report so far is out before the run may wait for another.
  flushStdout();
  if (lockFd_ < 0) lockFd_ = openPath(AT_FDCWD, shortened(path).c_str(), O_RDONLY | O_DIRECTORY);
  // A directory the run cannot open or lock is written without the lock.
  if (lockFd_ < 0) return {};
  // Another run holds it: asked again every quarter of a millisecond for a
  // few milliseconds, then the caller polls the keyboard and asks again;
  // that poll reads the keys, and a break ends the wait at once.
  for (int tries = 0; tries < 40 && !breakPending(); ++tries) {
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return {};
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    const timespec quarter{0, 250 * 1000};
    ::nanosleep(&quarter, nullptr);
  }
  if (breakPending() || errno == EWOULDBLOCK || errno == EINTR) {
    readKeysNext();
    return FileError(FileFault::kLockConflict);
  }
  ::close(lockFd_);
  lockFd_ = -1;
  return {};
}

void PosixPlatform::unlockDirectory() {
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
}

FileError PosixPlatform::fileSize(FileHandle handle, int64_t* size) {
  struct stat st {};
  if (::fstat(handle, &st) != 0) return errorOf(errno, false);
  *size = st.st_size;
  return {};
}

bool PosixPlatform::setGroupDirectory(int dir) {
  if (dir == AT_FDCWD && workingDirectorySetGroup_ >= 0) return workingDirectorySetGroup_ == 1;
  struct stat st {};
  const bool setGroup = (dir == AT_FDCWD ? ::stat(".", &st) : ::fstat(dir, &st)) != 0 ||
                        (st.st_mode & S_ISGID) != 0;
  if (dir == AT_FDCWD) workingDirectorySetGroup_ = setGroup ? 1 : 0;
  return setGroup;
}

mode_t PosixPlatform::fileModeMask() {
  if (fileModeMask_ < 0) {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    fileModeMask_ = static_cast<int>(mask);
  }
  return static_cast<mode_t>(fileModeMask_);
}

namespace {

// Whether a link that the directory dir holds may be followed: not when
// the directory is sticky and anyone may write it, unless the link is the
// runner's or the directory owner's. Anyone can plant a link there, and a
// run of root would follow it where nobody else may go.
bool linkMayBeFollowed(int dir, const struct stat& link) {
  struct stat d {};
  if (::fstat(dir, &d) != 0) return false;
  const bool shared = (d.st_mode & S_ISVTX) != 0 && (d.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == d.st_uid;
}

// Walks path as the system walks it for a change of directory, link by
// link, each link judged by linkMayBeFollowed, and makes the directory it
// reaches the working directory. Returns 0 or the errno of the failure;
// -1 for a link that may not be followed.
int changeByWalk(const std::string& path) {
  if (path.empty()) return ENOENT;
  std::vector<std::string> parts;  // what is left to walk, last part first
  const auto push = [&parts](const std::string& text) { pushPartsLastFirst(parts, text); };
  int dir = openPath(AT_FDCWD, path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY);
  if (dir < 0) return errno;
  push(path);
  int links = 0;
  int error = 0;
  while (!parts.empty() && error == 0) {
    const std::string part = std::move(parts.back());
    parts.pop_back();
    if (part == ".") continue;
    const int fd = openPath(dir, part.c_str(), O_PATH | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      error = errno;
    } else if (S_ISLNK(st.st_mode)) {
      std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
      const ssize_t n = ::readlinkat(fd, "", target.data(), target.size());
      if (!linkMayBeFollowed(dir, st)) {
        error = -1;
      } else if (++links > kMaxLinks || (n >= 0 && static_cast<size_t>(n) >= target.size())) {
        error = ELOOP;
      } else if (n <= 0) {
        error = n < 0 ? errno : ENOENT;
      } else {
        target.resize(static_cast<size_t>(n));
        push(target);
        if (target[0] == '/') {
          ::close(dir);
          dir = openPath(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
          if (dir < 0) error = errno;
        }
      }
    } else if (!S_ISDIR(st.st_mode)) {
      error = ENOTDIR;
    } else {
      ::close(dir);
      dir = fd;
      continue;
    }
    if (fd >= 0) ::close(fd);
  }
  if (error == 0 && ::fchdir(dir) != 0) error = errno;
  if (dir >= 0) ::close(dir);
  return error;
}

}  // namespace

FileError PosixPlatform::changeDirectory(const std::string& path) {
  knownDirectory_.clear();
  workingDirectorySetGroup_ = -1;
  if (const int error = changeByWalk(path); error != 0) {
    if (error < 0) return failure(FileFault::kForeignLink, error);
    return failure(missingFault(path, error, false), error);
  }
  return {};
}

}  // namespace korvanex
