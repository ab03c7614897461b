/*
 * Appends a list of slices in two passes, so the vector grows at most once before copying.
 */
#include "quon/std/io/impls.hpp"

namespace quon::std::io {

usize VecWriter::append_all(Vec<u8>& bytes, Slice<const IoSlice> bufs) {
  usize total = 0;
  for (const IoSlice& b : bufs) total += b.len();
  bytes.reserve(total);
  for (const IoSlice& b : bufs) bytes.extend_from_slice(b.as_slice());
  return total;
}

}  // namespace quon::std::io
