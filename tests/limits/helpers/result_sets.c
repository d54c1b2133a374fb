/* Compares the fifteen result files of a directory with sets of expected
 * ones: each SET is a directory that holds the fifteen files as one run
 * writes them.
 *   result_sets once DIR SET...
 *       prints fifteen characters, one per file in the order of writing:
 *       the index of the first set whose file it equals ('0'...), or 'X'
 *       (and its bytes on standard error).
 *   result_sets poll DIR STOP SET...
 *       reads the fifteen files again and again until the file STOP exists;
 *       every file must equal that file of some set.
 *   result_sets poll-locked DIR STOP SET...
 *       the same, each round under a shared flock on DIR (as
 *       "flock -s DIR cat DIR/KORVANEX.*" reads them); the fifteen must then
 *       all equal those of one set.
 * The polls print the number of rounds and each wrong reading (the first
 * few in full), and exit 1 after any. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

static const char *names[15] = {"ARI", "GEO", "HAR", "QRA", "QRB", "QR1", "QR2", "QR3",
                                "STA", "STB", "STU", "STV", "ALL", "ANZ", "SUM"};
enum { kMax = 256, kSets = 64 };
struct Content { int len; char bytes[kMax]; };

/* -1 for a missing file; at most kMax bytes are kept, more count as longer. */
static int readFile(int dirfd, const char *name, struct Content *c) {
  char path[32];
  snprintf(path, sizeof path, "KORVANEX.%s", name);
  const int fd = openat(dirfd, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return c->len = -1;
  c->len = 0;
  for (;;) {
    char more[kMax];
    const ssize_t r = read(fd, more, sizeof more);
    if (r <= 0) break;
    for (ssize_t i = 0; i < r; ++i) {
      if (c->len < kMax) c->bytes[c->len] = more[i];
      c->len++;
    }
  }
  close(fd);
  return c->len;
}

static int same(const struct Content *a, const struct Content *b) {
  return a->len == b->len && (a->len <= 0 || memcmp(a->bytes, b->bytes, a->len) == 0);
}

static void show(FILE *to, const char *name, const struct Content *c) {
  fprintf(to, "KORVANEX.%s: ", name);
  if (c->len < 0) { fprintf(to, "missing\n"); return; }
  fprintf(to, "%d bytes:", c->len);
  for (int i = 0; i < c->len && i < kMax; ++i) fprintf(to, " %02x", (unsigned char)c->bytes[i]);
  fprintf(to, "\n");
}

static struct Content sets[kSets][15];
static int setCount;

static int openDir(const char *path) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) { perror(path); exit(2); }
  return fd;
}

int main(int argc, char **argv) {
  if (argc < 4) { fprintf(stderr, "usage: result_sets once|poll|poll-locked DIR [STOP] SET...\n"); return 2; }
  const char *mode = argv[1];
  const int once = strcmp(mode, "once") == 0;
  const int locked = strcmp(mode, "poll-locked") == 0;
  const int first = once ? 3 : 4;
  for (int i = first; i < argc && setCount < kSets; ++i, ++setCount) {
    const int fd = openDir(argv[i]);
    for (int f = 0; f < 15; ++f) readFile(fd, names[f], &sets[setCount][f]);
    close(fd);
  }
  const int dir = openDir(argv[2]);
  struct Content now[15];
  if (once) {
    char marks[16] = {0};
    for (int f = 0; f < 15; ++f) {
      readFile(dir, names[f], &now[f]);
      marks[f] = 'X';
      for (int s = setCount - 1; s >= 0; --s) if (same(&now[f], &sets[s][f])) marks[f] = (char)('0' + s);
      if (marks[f] == 'X') show(stderr, names[f], &now[f]);
    }
    printf("%s\n", marks);
    return 0;
  }
  long rounds = 0, wrong = 0;
  while (access(argv[3], F_OK) != 0) {
    ++rounds;
    if (locked && flock(dir, LOCK_SH) != 0) { perror("flock"); return 2; }
    for (int f = 0; f < 15; ++f) readFile(dir, names[f], &now[f]);
    if (locked) flock(dir, LOCK_UN);
    usleep(100);  /* room for a run waiting for the lock */
    int bad = 0;
    for (int f = 0; f < 15; ++f) {
      int ok = 0;
      for (int s = 0; s < setCount && !ok; ++s) ok = same(&now[f], &sets[s][f]);
      if (!ok) {
        if (++wrong <= 5) { printf("round %ld, a line no run writes: ", rounds); show(stdout, names[f], &now[f]); }
        bad = 1;
      }
    }
    if (locked && !bad) {
      int one = 0;
      for (int s = 0; s < setCount && !one; ++s) {
        one = 1;
        for (int f = 0; f < 15 && one; ++f) one = same(&now[f], &sets[s][f]);
      }
      if (!one && ++wrong <= 5) {
        printf("round %ld, files of different runs under the lock:", rounds);
        for (int f = 0; f < 15; ++f) {
          int s = 0;
          while (s < setCount && !same(&now[f], &sets[s][f])) ++s;
          printf(" %s=set%d", names[f], s);
        }
        printf("\n");
      }
    }
  }
  printf("%s: %ld rounds, %ld wrong readings\n", mode, rounds, wrong);
  return wrong == 0 ? 0 : 1;
}
