// peak_memory INPUT COMMAND [ARG]...: runs COMMAND with standard input from
// INPUT and its output discarded, and prints its peak resident memory in
// KiB and its wait status. A process inherits the resident size of the one
// it was forked from as its starting peak, so the benchmark measures
// through this small static program rather than forking from itself: the
// figure is the command's own peak wherever that is above this program's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: peak_memory INPUT COMMAND [ARG]...\n", stderr);
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  if (pid == 0) {
    const int in = open(argv[1], O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    std::perror("wait4");
    return 1;
  }
  std::printf("%ld %d\n", usage.ru_maxrss, status);
  return 0;
}
