/*
 * Drops already written bytes from a write buffer and formats a panicked writer's leftovers as
 * length/capacity.
 */
#include "quon/std/io/buffered/buf_writer.hpp"

namespace quon::std::io::buffered {

void consume_front(Vec<u8>& buf, usize n) {
  // `n` must not exceed `buf.len()`, or this wraps around.
  usize rest = buf.len() - n;
  // The ranges can overlap: for 10 bytes and n = 4, bytes 4 to 9 move to 0 to 5.
  if (rest != 0) __builtin_memmove(buf.as_ptr(), buf.as_ptr() + n, rest);
  buf.set_len(rest);
}

core::fmt::Result WriterPanicked::debug(const WriterPanicked& w, core::fmt::Formatter& f) {
  return f.debug_struct_field1_finish(
      "WriterPanicked", "buffer",
      core::fmt::Arguments(format_args("{}/{}"_f, w.buf_.len(), w.buf_.capacity())));
}

}  // namespace quon::std::io::buffered
