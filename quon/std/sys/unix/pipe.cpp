/*
 * Creates close-on-exec pipes clear of the standard streams, and reads two pipes to their ends
 * from one thread. `FileDesc` objects own the descriptors, so an early return closes them. `read2`
 * sleeps in `poll` while both pipes are open and, once one has ended, finishes the other with
 * blocking reads.
 */
#include "quon/std/sys/unix/pipe.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "quon/std/sys/unix/cvt.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::pipe {

io::Result<FileDesc> above_standard(FileDesc fd) {
  if (fd.as_raw_fd() > 2) return Ok(::std::move(fd));
  return fd.duplicate();
}

io::Result<Pipe> anon_pipe() {
  int fds[2];
  QUON_TRY(cvt(::pipe2(fds, O_CLOEXEC)));
  FileDesc read = FileDesc::from_raw_fd(fds[0]);
  FileDesc write = FileDesc::from_raw_fd(fds[1]);
  // With stdin closed, `pipe2` may return 0 and 3; only the 0 is then copied.
  if (QUON_UNLIKELY(fds[0] < 3 || fds[1] < 3)) {
    read = QUON_TRY(above_standard(::std::move(read)));
    write = QUON_TRY(above_standard(::std::move(write)));
  }
  return Ok(Pipe{AnonPipe(::std::move(read)), AnonPipe(::std::move(write))});
}

namespace {

// Reads what is there now: true at end of file.
io::Result<bool> drain(AnonPipe& p, Vec<u8>& out) {
  io::Result<usize> r = p.read_to_end(out);
  if (r.is_ok()) return Ok(true);
  io::Error e = ::std::move(r).unwrap_err();
  if (e.kind() == io::ErrorKind::WouldBlock) return Ok(false);
  return Err(::std::move(e));
}

}  // namespace

io::Result<void> read2(AnonPipe p1, Vec<u8>& out1, AnonPipe p2, Vec<u8>& out2) {
  QUON_TRY(p1.fd().set_nonblocking(true));
  QUON_TRY(p2.fd().set_nonblocking(true));
  pollfd fds[2] = {{p1.fd().as_raw_fd(), POLLIN, 0}, {p2.fd().as_raw_fd(), POLLIN, 0}};
  for (;;) {
    QUON_TRY(cvt_r([&] { return ::poll(fds, 2, -1); }));
    // Any event counts, not just `POLLIN`: a writer that closes without sending may show as
    // `POLLHUP` alone, and the read then finds the end.
    if (fds[0].revents != 0 && QUON_TRY(drain(p1, out1))) {
      // With one pipe left, blocking on it cannot starve the other.
      QUON_TRY(p2.fd().set_nonblocking(false));
      QUON_TRY(p2.read_to_end(out2));
      return Ok();
    }
    if (fds[1].revents != 0 && QUON_TRY(drain(p2, out2))) {
      QUON_TRY(p1.fd().set_nonblocking(false));
      QUON_TRY(p1.read_to_end(out1));
      return Ok();
    }
  }
}

}  // namespace quon::std::sys::unix::pipe

#pragma pop_macro("unix")
