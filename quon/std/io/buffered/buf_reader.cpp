/*
 * Spreads buffered bytes over several slices, and appends collected bytes to a string once they
 * prove valid.
 */
#include "quon/std/io/buffered/buf_reader.hpp"

#include "quon/core/str/converts.hpp"

namespace quon::std::io::buffered {

usize ReadBuffer::copy_to_vectored(Slice<IoSliceMut> bufs) {
  usize total = 0;
  for (const IoSliceMut& b : bufs) {
    usize n = copy_to(b.as_mut_slice());
    total += n;
    // With 5 bytes buffered and slices of 3 and 4, it copies 3, then 2, and stops.
    if (is_empty()) break;
  }
  return total;
}

Result<usize> append_valid_utf8(String& out, const Vec<u8>& bytes) {
  // Checked before `out` is touched, so a failure leaves it unchanged.
  if (core::str::from_utf8(bytes.as_slice()).is_err())
    return Err(Error::from_static_message(error::constants::INVALID_UTF8));
  out.as_mut_vec().extend_from_slice(bytes.as_slice());
  return Ok(bytes.len());
}

}  // namespace quon::std::io::buffered
