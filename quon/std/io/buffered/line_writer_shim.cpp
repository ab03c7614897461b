/*
 * Finds the last newline in a byte run or slice list, and picks which unwritten bytes to buffer
 * after a short write.
 */
#include "quon/std/io/buffered/line_writer_shim.hpp"

#include "quon/core/slice/memchr.hpp"

namespace quon::std::io::buffered {

Option<usize> last_newline_in(Slice<const u8> bytes) {
  return core::slice::memchr::memrchr('\n', bytes);
}

Option<usize> last_slice_with_newline(Slice<const IoSlice> bufs) {
  for (usize i = bufs.len(); i > 0; --i)
    if (last_newline(bufs.as_ptr()[i - 1].as_slice()).is_some()) return Some(i - 1);
  return None;
}

Slice<const u8> tail_to_buffer(Slice<const u8> bytes, usize lines_end, usize flushed,
                               usize capacity) {
  if (flushed >= lines_end) return bytes.slice_from(flushed);
  if (lines_end - flushed <= capacity) return bytes.slice(flushed, lines_end);
  // With `flushed` 2, `lines_end` 10 and `capacity` 4, the scan covers bytes 2 to 5; a last
  // newline at byte 4 keeps bytes 2 to 4.
  Slice<const u8> scan = bytes.slice(flushed, flushed + capacity);
  Option<usize> newline = last_newline(scan);
  return newline.is_some() ? scan.slice_to(newline.unwrap_unchecked() + 1) : scan;
}

}  // namespace quon::std::io::buffered
