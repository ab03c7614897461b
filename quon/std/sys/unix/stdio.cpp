#include "quon/std/sys/unix/stdio.hpp"

#include <errno.h>
#include <unistd.h>

namespace quon::std::sys::unix::stdio {

core::fmt::Result write_stderr(Str text) {
  const u8* p = text.as_ptr();
  usize left = text.len();
  while (left > 0) {
    ssize_t n = ::write(2, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EBADF) return Ok();
      return Err(core::fmt::Error{});
    }
    if (n == 0) return Err(core::fmt::Error{});
    p += n;
    left -= static_cast<usize>(n);
  }
  return Ok();
}

}  // namespace quon::std::sys::unix::stdio
