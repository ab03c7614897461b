#include "quon/std/io/buf_read.hpp"

#include <string.h>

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
    const void* hit = ::memchr(available.as_ptr(), delim, available.len());
    usize used = hit == nullptr ? available.len() : static_cast<const u8*>(hit) - available.as_ptr() + 1;
    buf.extend_from_slice(available.slice_to(used));
    r.consume(used);
    total += used;
    if (hit != nullptr) return Ok(total);
  }
}

}  // namespace quon::std::io
