/* Preloaded into korvanex (LD_PRELOAD) to make one call of a chosen group
 * of libc functions fail, store less than asked, or end the process with
 * SIGKILL. Set by the environment:
 *   KX_FAULT_CALL   the group: write, fstat, ftruncate, lseek, close, fsync,
 *                   rename, fchmod, open (open, openat and their variants)
 *   KX_FAULT_AT     which call of the group (1 = the first); 0 counts only
 *   KX_FAULT_DO     an errno name (ENOSPC, EIO, EFBIG, EPERM, EACCES),
 *                   SHORT (a write stores half of what was asked), or KILL
 *   KX_FAULT_TRACE  a file that gets one line per call of the group:
 *                   "<n> <function> <path> <what happened>", the function
 *                   "close-after-write" for a descriptor written to
 * Writes to standard error pass untouched and uncounted, so that the
 * program's messages always arrive. Built with cc -shared -fPIC -ldl. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

static const char *group(void) {
  static const char *g;
  if (!g) g = getenv("KX_FAULT_CALL") ? getenv("KX_FAULT_CALL") : "";
  return g;
}

static void *real(const char *name) {
  void *f = dlsym(RTLD_NEXT, name);
  if (!f) {
    static const char m[] = "fault_shim: a libc function is missing\n";
    syscall(1 /* SYS_write */, 2, m, sizeof m - 1);
    abort();
  }
  return f;
}

static void fdPath(int fd, char *out, size_t n) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t r = readlink(link, out, n - 1);
  if (r < 0) r = snprintf(out, n, "fd%d", fd) < 0 ? 0 : (ssize_t)strlen(out);
  out[r] = '\0';
}

static void atPath(int dirfd, const char *name, char *out, size_t n) {
  if (name[0] == '/' || dirfd == AT_FDCWD) {
    snprintf(out, n, "%s", name);
    return;
  }
  char dir[4096];
  fdPath(dirfd, dir, sizeof dir);
  snprintf(out, n, "%s/%s", dir, name);
}

enum { kPass, kFail, kShort };

/* Counts a call of the group; kills, or says what the caller does. */
static int decide(const char *grp, const char *fn, const char *path, int *err) {
  static int calls;
  if (strcmp(group(), grp) != 0) return kPass;
  const int n = __atomic_add_fetch(&calls, 1, __ATOMIC_SEQ_CST);
  const char *at = getenv("KX_FAULT_AT");
  const char *what = getenv("KX_FAULT_DO");
  const int hit = at && atoi(at) == n && what;
  const char *trace = getenv("KX_FAULT_TRACE");
  if (trace) {
    int (*ropen)(const char *, int, ...) = real("open");
    ssize_t (*rwrite)(int, const void *, size_t) = real("write");
    int (*rclose)(int) = real("close");
    const int fd = ropen(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char line[8300];
      const int len = snprintf(line, sizeof line, "%d %s %s %s\n", n, fn, path,
                               hit ? what : "passed");
      rwrite(fd, line, len > 0 && (size_t)len < sizeof line ? (size_t)len : 0);
      rclose(fd);
    }
  }
  if (!hit) return kPass;
  if (strcmp(what, "KILL") == 0) kill(getpid(), SIGKILL);
  if (strcmp(what, "SHORT") == 0) return kShort;
  static const struct { const char *name; int value; } errnos[] = {
      {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EFBIG", EFBIG}, {"EPERM", EPERM},
      {"EACCES", EACCES}, {"EDQUOT", EDQUOT}, {"EROFS", EROFS}};
  *err = EIO;
  for (size_t i = 0; i < sizeof errnos / sizeof errnos[0]; ++i) {
    if (strcmp(errnos[i].name, what) == 0) *err = errnos[i].value;
  }
  return kFail;
}

#define FD_CALL(grp, fn, fd)                     \
  char path_[4096];                              \
  if (strcmp(group(), grp) == 0) fdPath(fd, path_, sizeof path_); \
  int err_ = 0;                                  \
  const int act_ = decide(grp, fn, path_, &err_); \
  (void)act_;                                    \
  if (act_ == kFail) { errno = err_; return -1; }

#define AT_CALL(grp, fn, dirfd, name)            \
  char path_[8192];                              \
  if (strcmp(group(), grp) == 0) atPath(dirfd, name, path_, sizeof path_); \
  int err_ = 0;                                  \
  if (decide(grp, fn, path_, &err_) == kFail) { errno = err_; return -1; }

/* The descriptors written to since they were opened: a failed close of
 * one of them may have lost what was written, so the trace names it. */
static unsigned char written[4096];

ssize_t write(int fd, const void *buf, size_t n) {
  static ssize_t (*f)(int, const void *, size_t);
  if (!f) f = real("write");
  if (fd == 2) return f(fd, buf, n);
  if (fd >= 0 && fd < 4096) written[fd] = 1;
  FD_CALL("write", "write", fd);
  if (act_ == kShort && n > 1) return f(fd, buf, n / 2);
  return f(fd, buf, n);
}

int close(int fd) {
  static int (*f)(int);
  if (!f) f = real("close");
  const int wrote = fd >= 0 && fd < 4096 && written[fd];
  if (fd >= 0 && fd < 4096) written[fd] = 0;
  FD_CALL("close", wrote ? "close-after-write" : "close", fd);
  return f(fd);
}

#define FD_WRAP(ret, fn, grp, params, args, fd) \
  ret fn params {                               \
    static ret(*f) params;                      \
    if (!f) f = real(#fn);                      \
    FD_CALL(grp, #fn, fd);                      \
    return f args;                              \
  }

FD_WRAP(int, fstat, "fstat", (int fd, struct stat *st), (fd, st), fd)
FD_WRAP(int, fstat64, "fstat", (int fd, struct stat64 *st), (fd, st), fd)
FD_WRAP(int, ftruncate, "ftruncate", (int fd, off_t len), (fd, len), fd)
FD_WRAP(int, ftruncate64, "ftruncate", (int fd, off64_t len), (fd, len), fd)
FD_WRAP(off_t, lseek, "lseek", (int fd, off_t off, int whence), (fd, off, whence), fd)
FD_WRAP(off64_t, lseek64, "lseek", (int fd, off64_t off, int whence), (fd, off, whence), fd)
FD_WRAP(int, fsync, "fsync", (int fd), (fd), fd)
FD_WRAP(int, fdatasync, "fsync", (int fd), (fd), fd)
FD_WRAP(int, fchmod, "fchmod", (int fd, mode_t mode), (fd, mode), fd)

#define AT_WRAP(ret, fn, grp, params, args, dirfd, name) \
  ret fn params {                                       \
    static ret(*f) params;                              \
    if (!f) f = real(#fn);                              \
    AT_CALL(grp, #fn, dirfd, name);                     \
    return f args;                                      \
  }

AT_WRAP(int, fstatat, "fstat", (int d, const char *p, struct stat *st, int fl), (d, p, st, fl), d, p)
AT_WRAP(int, fstatat64, "fstat", (int d, const char *p, struct stat64 *st, int fl),
        (d, p, st, fl), d, p)
AT_WRAP(int, fchmodat, "fchmod", (int d, const char *p, mode_t m, int fl), (d, p, m, fl), d, p)
AT_WRAP(int, rename, "rename", (const char *a, const char *b), (a, b), AT_FDCWD, b)
AT_WRAP(int, renameat, "rename", (int da, const char *a, int db, const char *b), (da, a, db, b),
        db, b)
AT_WRAP(int, renameat2, "rename", (int da, const char *a, int db, const char *b, unsigned fl),
        (da, a, db, b, fl), db, b)

/* The opens take a mode only with O_CREAT or O_TMPFILE. */
#define MODE_ARG(flags)                                      \
  mode_t mode = 0;                                           \
  if ((flags) & (O_CREAT | __O_TMPFILE)) {                   \
    va_list ap;                                              \
    va_start(ap, flags);                                     \
    mode = va_arg(ap, mode_t);                               \
    va_end(ap);                                              \
  }

#define OPEN_WRAP(fn)                                             \
  int fn(const char *p, int flags, ...) {                         \
    MODE_ARG(flags);                                              \
    static int (*f)(const char *, int, ...);                      \
    if (!f) f = real(#fn);                                        \
    AT_CALL("open", #fn, AT_FDCWD, p);                            \
    return f(p, flags, mode);                                     \
  }
#define OPENAT_WRAP(fn)                                           \
  int fn(int d, const char *p, int flags, ...) {                  \
    MODE_ARG(flags);                                              \
    static int (*f)(int, const char *, int, ...);                 \
    if (!f) f = real(#fn);                                        \
    AT_CALL("open", #fn, d, p);                                   \
    return f(d, p, flags, mode);                                  \
  }
OPEN_WRAP(open)
OPEN_WRAP(open64)
OPENAT_WRAP(openat)
OPENAT_WRAP(openat64)

/* The fortified forms that -D_FORTIFY_SOURCE builds call. */
int __open_2(const char *p, int flags) {
  static int (*f)(const char *, int);
  if (!f) f = real("__open_2");
  AT_CALL("open", "__open_2", AT_FDCWD, p);
  return f(p, flags);
}
int __open64_2(const char *p, int flags) {
  static int (*f)(const char *, int);
  if (!f) f = real("__open64_2");
  AT_CALL("open", "__open64_2", AT_FDCWD, p);
  return f(p, flags);
}
int __openat_2(int d, const char *p, int flags) {
  static int (*f)(int, const char *, int);
  if (!f) f = real("__openat_2");
  AT_CALL("open", "__openat_2", d, p);
  return f(d, p, flags);
}
int __openat64_2(int d, const char *p, int flags) {
  static int (*f)(int, const char *, int);
  if (!f) f = real("__openat64_2");
  AT_CALL("open", "__openat64_2", d, p);
  return f(d, p, flags);
}
