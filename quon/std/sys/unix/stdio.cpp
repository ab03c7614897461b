/*
 * Wraps the read and write system calls, plain and vectored, turning a negative result into the
 * errno error. Each function makes one call and does not loop, so the count may fall short of the
 * request and the caller must continue from there.
 */
#include "quon/std/sys/unix/stdio.hpp"

#include <sys/uio.h>
#include <unistd.h>

namespace quon::std::sys::unix::stdio {

namespace {

usize clamp_len(usize n) { return n < READ_LIMIT ? n : READ_LIMIT; }
// Limiting the count before the cast keeps a huge one from wrapping in `int`.
int clamp_iov(usize n) { return static_cast<int>(n < io::MAX_IOV ? n : io::MAX_IOV); }

io::Result<usize> cvt(ssize_t r) {
  if (r < 0) return Err(io::Error::last_os_error());
  return Ok(static_cast<usize>(r));
}

// The slices are passed to the kernel as `iovec` arrays by a pointer cast, so their size and
// alignment must match.
static_assert(sizeof(io::IoSlice) == sizeof(iovec) && alignof(io::IoSlice) == alignof(iovec));
static_assert(sizeof(io::IoSliceMut) == sizeof(iovec) && alignof(io::IoSliceMut) == alignof(iovec));

}  // namespace

io::Result<usize> read(i32 fd, Slice<u8> buf) {
  return cvt(::read(fd, buf.as_ptr(), clamp_len(buf.len())));
}

io::Result<usize> read_vectored(i32 fd, Slice<io::IoSliceMut> bufs) {
  return cvt(::readv(fd, reinterpret_cast<const iovec*>(bufs.as_ptr()), clamp_iov(bufs.len())));
}

io::Result<void> read_buf(i32 fd, io::BorrowedCursor cursor) {
  usize n = QUON_TRY(cvt(::read(fd, cursor.as_mut_ptr(), clamp_len(cursor.capacity()))));
  // Moves only past the bytes actually read; a failed read returns earlier and leaves the cursor
  // alone.
  cursor.advance(n);
  return Ok();
}

io::Result<usize> write(i32 fd, Slice<const u8> buf) {
  return cvt(::write(fd, buf.as_ptr(), clamp_len(buf.len())));
}

io::Result<usize> write_vectored(i32 fd, Slice<const io::IoSlice> bufs) {
  return cvt(::writev(fd, reinterpret_cast<const iovec*>(bufs.as_ptr()), clamp_iov(bufs.len())));
}

}  // namespace quon::std::sys::unix::stdio
