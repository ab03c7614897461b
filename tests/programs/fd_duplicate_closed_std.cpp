// Started with descriptors 0 to 2 closed and not through `lang_start`, so
// they stay closed: a pipe takes 0 and 1, and its copies must still land
// above 2 and be close-on-exec. The exit status names the first failure.
#include <fcntl.h>
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/sys/unix/fd.hpp"

using quon::std::sys::unix::fd::FileDesc;

int main() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0 || p[0] != 0 || p[1] != 1) return 10;
  FileDesc r = FileDesc::from_raw_fd(p[0]);
  FileDesc w = FileDesc::from_raw_fd(p[1]);
  for (int i = 0; i < 3; ++i) {
    FileDesc copy = (i % 2 ? w : r).duplicate().unwrap();
    if (copy.as_raw_fd() <= 2) return 20 + i;
    if (fcntl(copy.as_raw_fd(), F_GETFD) != FD_CLOEXEC) return 30 + i;
    if (fcntl(2, F_GETFD) != -1) return 40 + i;  // 2 stays free
  }
  return 0;
}
