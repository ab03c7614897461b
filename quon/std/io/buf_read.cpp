#include "quon/std/io/buf_read.hpp"

#include "quon/core/slice/memchr.hpp"

namespace quon::std::io {

Result<usize> read_until(BufRead& r, u8 delim, Vec<u8>& buf) {
  usize total = 0;
  for (;;) {
    Result<Slice<const u8>> filled = r.fill_buf();
    if (filled.is_err()) {
      if (filled.unwrap_err_unchecked().kind() == ErrorKind::Interrupted) continue;
      return Err(::std::move(filled).unwrap_err_unchecked());
    }
    Slice<const u8> available = filled.unwrap_unchecked();
    if (available.is_empty()) return Ok(total);
    Option<usize> hit = core::slice::memchr::memchr(delim, available);
    usize used = hit.is_some() ? hit.unwrap_unchecked() + 1 : available.len();
    buf.extend_from_slice(available.slice_to(used));
    r.consume(used);
    total += used;
    if (hit.is_some()) return Ok(total);
  }
}

}  // namespace quon::std::io
