// The file side of the POSIX platform. Every errno is sorted into the
// program's reasons in faultOf, and nowhere else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstring>
#include <string>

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

// The working directory as currentDirectory last found it; the program
// builds every path from it just before the path is used.
std::string knownDirectory;

std::string workingDirectory() {
  std::string buf(4096, '\0');
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return "";  // removed, or not reachable
    buf.resize(buf.size() * 2);
  }
  buf.resize(buf.find('\0'));
  return buf;
}

// A path inside the current directory goes to the system relative to it,
// so that a working directory deeper than the system's path limit still
// reaches its files.
std::string shortened(const std::string& path) {
  const std::string cwd = knownDirectory.empty() ? workingDirectory() : knownDirectory;
  if (cwd.empty()) return path;
  if (path == cwd) return ".";
  if (cwd != "/" && path.size() > cwd.size() && path.compare(0, cwd.size(), cwd) == 0 &&
      path[cwd.size()] == '/') {
    return path.substr(cwd.size() + 1);
  }
  return path;
}

}  // namespace

std::string PosixPlatform::currentDirectory() {
  knownDirectory = workingDirectory();
  return knownDirectory;
}

std::string PosixPlatform::matchNameIgnoringCase(const std::string& directory,
                                                 const std::string& name) {
  const std::string dirPath = shortened(directory);
  const std::string full = dirPath + "/" + name;
  struct stat st {};
  if (::lstat(full.c_str(), &st) == 0) return name;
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

FileFault PosixPlatform::openFile(const std::string& path, FileAccess access,
                                  FileHandle* handle) {
  const int flags = access == FileAccess::kRead    ? O_RDONLY
                    : access == FileAccess::kWrite ? O_WRONLY
                                                   : O_RDWR;
  lastErrno_ = 0;
  const std::string systemPath = shortened(path);
  // A link that someone else planted could point a file the program writes
  // at any file the user may write. The link is looked at again after the
  // open, in case it was swapped in between.
  struct stat link {};
  const bool checkLink = access == FileAccess::kWrite &&
                         ::lstat(systemPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  if (checkLink && link.st_uid != ::geteuid()) return FileFault::kForeignLink;
  // Opened without blocking, so that a named pipe nobody reads from cannot
  // hold the run at its open (it fails as a device that is not ready);
  // reading and writing block as usual.
  int fd;
  do {
    fd = ::open(systemPath.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return missingFault(systemPath, lastErrno_ = errno, false);
  if (checkLink) {
    struct stat again {};
    if (::lstat(systemPath.c_str(), &again) != 0 || again.st_ino != link.st_ino ||
        again.st_dev != link.st_dev) {
      ::close(fd);
      return FileFault::kForeignLink;
    }
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    lastErrno_ = EISDIR;
    return FileFault::kAccessDenied;
  }
  *handle = fd;
  return FileFault::kNone;
}

FileFault PosixPlatform::createFile(const std::string& path) {
  lastErrno_ = 0;
  const std::string systemPath = shortened(path);
  int fd;
  do {
    fd = ::open(systemPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EEXIST) return FileFault::kNone;
    return missingFault(systemPath, lastErrno_ = errno, true);
  }
  if (::close(fd) != 0) return faultOf(lastErrno_ = errno, true);
  return FileFault::kNone;
}

FileFault PosixPlatform::closeFile(FileHandle handle) {
  lastErrno_ = 0;
  if (::close(handle) != 0 && errno != EINTR) return faultOf(lastErrno_ = errno, false);
  return FileFault::kNone;
}

FileFault PosixPlatform::readFile(FileHandle handle, uint8_t* buffer, size_t n, size_t* got) {
  lastErrno_ = 0;
  for (;;) {
    const ssize_t r = ::read(handle, buffer, n);
    if (r >= 0) {
      *got = static_cast<size_t>(r);
      return FileFault::kNone;
    }
    if (errno != EINTR) return faultOf(lastErrno_ = errno, false);
  }
}

FileFault PosixPlatform::writeFile(FileHandle handle, const uint8_t* bytes, size_t n,
                                   size_t* stored) {
  lastErrno_ = 0;
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(handle, bytes + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      const FileFault f = faultOf(lastErrno_ = errno, false);
      *stored = done;
      // A full medium stores less than asked; the caller sees that.
      if (f == FileFault::kDiskFull) return FileFault::kNone;
      return f;
    }
    if (w == 0) break;
    done += static_cast<size_t>(w);
  }
  *stored = done;
  return FileFault::kNone;
}

FileFault PosixPlatform::replaceFileStart(FileHandle handle, const uint8_t* bytes, size_t n,
                                         size_t* stored) {
  lastErrno_ = 0;
  struct stat st {};
  if (::fstat(handle, &st) != 0) return faultOf(lastErrno_ = errno, false);
  const size_t oldSize = static_cast<size_t>(st.st_size);
  if (!S_ISREG(st.st_mode) || n <= oldSize) return writeFile(handle, bytes, n, stored);
  *stored = 0;
  // The new end first: if it does not fit, nothing old has changed yet.
  if (::lseek(handle, static_cast<off_t>(oldSize), SEEK_SET) < 0) {
    return faultOf(lastErrno_ = errno, false);
  }
  size_t tail = 0;
  const FileFault f = writeFile(handle, bytes + oldSize, n - oldSize, &tail);
  const int tailErrno = lastErrno_;
  if (f != FileFault::kNone || tail < n - oldSize) {
    while (::ftruncate(handle, static_cast<off_t>(oldSize)) != 0 && errno == EINTR) {
    }
    ::lseek(handle, 0, SEEK_SET);
    lastErrno_ = tailErrno;
    return f;
  }
  if (oldSize > 0) {
    if (::lseek(handle, 0, SEEK_SET) < 0) return faultOf(lastErrno_ = errno, false);
    size_t head = 0;
    const FileFault g = writeFile(handle, bytes, oldSize, &head);
    if (g != FileFault::kNone) return g;
    if (head < oldSize) {
      *stored = head;
      return FileFault::kNone;
    }
  }
  *stored = n;
  if (::lseek(handle, static_cast<off_t>(n), SEEK_SET) < 0) return faultOf(lastErrno_ = errno, false);
  return FileFault::kNone;
}

FileFault PosixPlatform::fileIdentity(FileHandle handle, FileIdentity* identity) {
  lastErrno_ = 0;
  struct stat st {};
  if (::fstat(handle, &st) != 0) return faultOf(lastErrno_ = errno, false);
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->inode = static_cast<uint64_t>(st.st_ino);
  return FileFault::kNone;
}

FileFault PosixPlatform::removeFile(const std::string& path) {
  lastErrno_ = 0;
  if (::unlink(shortened(path).c_str()) != 0) return faultOf(lastErrno_ = errno, false);
  return FileFault::kNone;
}

FileFault PosixPlatform::truncateFile(FileHandle handle) {
  // A device or pipe as an output file has nothing to cut.
  lastErrno_ = 0;
  struct stat st {};
  if (::fstat(handle, &st) == 0 && !S_ISREG(st.st_mode)) return FileFault::kNone;
  const off_t here = ::lseek(handle, 0, SEEK_CUR);
  if (here < 0) return faultOf(lastErrno_ = errno, false);
  if (st.st_size <= here) return FileFault::kNone;  // nothing behind the position
  if (::ftruncate(handle, here) != 0) return faultOf(lastErrno_ = errno, false);
  return FileFault::kNone;
}

FileFault PosixPlatform::fileSize(FileHandle handle, int64_t* size) {
  lastErrno_ = 0;
  struct stat st {};
  if (::fstat(handle, &st) != 0) return faultOf(lastErrno_ = errno, false);
  *size = st.st_size;
  return FileFault::kNone;
}

std::string PosixPlatform::describeFault(FileFault f) {
  return lastErrno_ != 0 ? std::string(std::strerror(lastErrno_)) : faultDescription(f);
}

FileFault PosixPlatform::changeDirectory(const std::string& path) {
  lastErrno_ = 0;
  knownDirectory.clear();
  if (::chdir(path.c_str()) != 0) return missingFault(path, lastErrno_ = errno, false);
  return FileFault::kNone;
}

}  // namespace korvanex
