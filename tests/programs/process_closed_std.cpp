// Started with descriptors 0 to 2 closed (and without the runtime, which
// would reopen them), the pipes and /dev/null a spawn makes land on the low
// numbers; children must still get them as their standard streams. The exit
// status names the first check that failed.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "quon/prelude.hpp"
#include "quon/std/io.hpp"
#include "quon/std/process.hpp"

using namespace quon::prelude;
using namespace quon::std::process;
namespace io = quon::std::io;

namespace {

bool equals(const Vec<u8>& bytes, const char* text) {
  return bytes.len() == strlen(text) && memcmp(bytes.as_slice().as_ptr(), text, bytes.len()) == 0;
}

Command on_path(Command c, bool fork_path) {
  if (fork_path) c.pre_exec([] { return io::Result<void>(Ok()); });
  return c;
}

// A file opened now takes descriptor 0; given as a child's stdout it must be
// copied first, or the child's stdin (moved onto 0 before it) would replace it.
int file_on_descriptor_zero() {
  char path[] = "/tmp/quon-process-closed-XXXXXX";
  int fd = mkstemp(path);
  if (fd != 0) return 11;
  unlink(path);
  Command c = Command::make("/bin/sh");
  c.arg("-c")
      .arg("echo tofile")
      .stdout(Stdio::from(quon::std::sys::unix::fd::FileDesc::from_raw_fd(fd)));
  int copy = dup(fd);  // the command owns `fd`
  Result<Output, io::Error> r = c.output();
  if (r.is_err() || !std::move(r).unwrap().status.success()) return 12;
  char buf[16] = {};
  if (pread(copy, buf, sizeof buf, 0) != 7 || memcmp(buf, "tofile\n", 7) != 0) return 13;
  close(copy);
  return 0;
}

int run() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) != -1) return 10;
  if (int failed = file_on_descriptor_zero()) return failed;
  for (bool fork_path : {false, true}) {
    int base = fork_path ? 20 : 30;
    // stdin is /dev/null, so `cat` ends at once.
    Command both =
        on_path(std::move(Command::make("/bin/sh").arg("-c").arg("cat; echo out; echo err >&2")),
                fork_path);
    Result<Output, io::Error> result = both.output();
    if (result.is_err()) return base + 1;
    Output out = std::move(result).unwrap();
    if (!out.status.success()) return base + 2;
    if (!equals(out.stdout, "out\n")) return base + 3;
    if (!equals(out.stderr, "err\n")) return base + 4;

    Command null_out = on_path(
        std::move(Command::make("/bin/sh")
                      .arg("-c")
                      .arg("[ \"$(readlink /proc/$$/fd/1)\" = /dev/null ] || exit 1; echo ok >&2")
                      .stdout(Stdio::null())),
        fork_path);
    result = null_out.output();
    if (result.is_err()) return base + 5;
    out = std::move(result).unwrap();
    if (!out.status.success() || !equals(out.stderr, "ok\n")) return base + 6;

    Command echo =
        on_path(std::move(Command::make("/bin/cat").stdin(Stdio::piped()).stdout(Stdio::piped())),
                fork_path);
    Result<Child, io::Error> child = echo.spawn();
    if (child.is_err()) return base + 7;
    Child c = std::move(child).unwrap();
    if (c.stdin.as_mut().unwrap().write_all(Str("piped\n").as_bytes()).is_err()) return base + 8;
    result = std::move(c).wait_with_output();
    if (result.is_err() || !equals(std::move(result).unwrap().stdout, "piped\n")) return base + 9;
  }
  return 0;
}

}  // namespace

int main() { return run(); }
