// Started with some standard descriptors closed (see the .expect files), a
// program finds each of them open on "/dev/null" and the others untouched.
// It writes what it finds to standard output and error (whichever is not
// /dev/null shows it), and exits with a mask of the /dev/null descriptors.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/rt/main.hpp"

using namespace quon::prelude;

namespace {
bool is_dev_null(int fd) {
  struct stat null_stat, fd_stat;
  return stat("/dev/null", &null_stat) == 0 && fstat(fd, &fd_stat) == 0 &&
         S_ISCHR(fd_stat.st_mode) && fd_stat.st_rdev == null_stat.st_rdev;
}

i32 run() {
  char line[64];
  int mask = 0;
  for (int fd = 0; fd <= 2; ++fd) mask |= is_dev_null(fd) ? 1 << fd : 0;
  // No descriptor beyond the three is left open by start-up.
  bool fd3_closed = fcntl(3, F_GETFD) == -1;
  int n = snprintf(line, sizeof line, "0=%s 1=%s 2=%s 3=%s\n", mask & 1 ? "null" : "kept",
                   mask & 2 ? "null" : "kept", mask & 4 ? "null" : "kept",
                   fd3_closed ? "closed" : "open");
  (void)!write(1, line, n);
  (void)!write(2, line, n);
  return mask;
}
}  // namespace

QUON_MAIN(run)
