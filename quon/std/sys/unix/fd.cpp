/*
 * Turns slices and cursors into single system calls, and raw results into byte counts or errors
 * through `count`. Lengths are clamped on the way in, so a caller must go by the returned count,
 * not by what it asked for. The last two functions change descriptor state instead of moving data.
 */
#include "quon/std/sys/unix/fd.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "quon/std/sys/unix/cvt.hpp"

namespace quon::std::sys::unix::fd {

namespace {

// A 3 GiB request is passed on as 2147483646 bytes.
usize clamp_len(usize n) { return n < READ_LIMIT ? n : READ_LIMIT; }
int clamp_iov(usize n) { return static_cast<int>(n < io::MAX_IOV ? n : io::MAX_IOV); }

// The cast comes after the error check; -1 cast first would look like an enormous count.
io::Result<usize> count(ssize_t r) {
  return cvt(r).map([](ssize_t n) { return static_cast<usize>(n); });
}

// The vectored calls reinterpret slice arrays as `iovec` arrays, so the element stride must match
// exactly.
static_assert(sizeof(io::IoSlice) == sizeof(iovec) && alignof(io::IoSlice) == alignof(iovec));
static_assert(sizeof(io::IoSliceMut) == sizeof(iovec) && alignof(io::IoSliceMut) == alignof(iovec));

}  // namespace

io::Result<usize> read(BorrowedFd fd, Slice<u8> buf) {
  return count(::read(fd.as_raw_fd(), buf.as_ptr(), clamp_len(buf.len())));
}

io::Result<usize> read_vectored(BorrowedFd fd, Slice<io::IoSliceMut> bufs) {
  return count(::readv(fd.as_raw_fd(), reinterpret_cast<const iovec*>(bufs.as_ptr()),
                       clamp_iov(bufs.len())));
}

io::Result<void> read_buf(BorrowedFd fd, io::BorrowedCursor cursor) {
  usize n =
      QUON_TRY(count(::read(fd.as_raw_fd(), cursor.as_mut_ptr(), clamp_len(cursor.capacity()))));
  // Reached only on success, so a failed read leaves the cursor where it was.
  cursor.advance(n);
  return Ok();
}

// `pread` leaves the descriptor's own file position unchanged.
io::Result<usize> read_at(BorrowedFd fd, Slice<u8> buf, u64 offset) {
  return count(
      ::pread(fd.as_raw_fd(), buf.as_ptr(), clamp_len(buf.len()), static_cast<off_t>(offset)));
}

io::Result<usize> write(BorrowedFd fd, Slice<const u8> buf) {
  return count(::write(fd.as_raw_fd(), buf.as_ptr(), clamp_len(buf.len())));
}

io::Result<usize> write_vectored(BorrowedFd fd, Slice<const io::IoSlice> bufs) {
  return count(::writev(fd.as_raw_fd(), reinterpret_cast<const iovec*>(bufs.as_ptr()),
                        clamp_iov(bufs.len())));
}

io::Result<usize> write_at(BorrowedFd fd, Slice<const u8> buf, u64 offset) {
  return count(
      ::pwrite(fd.as_raw_fd(), buf.as_ptr(), clamp_len(buf.len()), static_cast<off_t>(offset)));
}

io::Result<void> set_cloexec(BorrowedFd fd) {
  QUON_TRY(cvt(::ioctl(fd.as_raw_fd(), FIOCLEX)));
  return Ok();
}

io::Result<void> set_nonblocking(BorrowedFd fd, bool nonblocking) {
  int flags = QUON_TRY(cvt(::fcntl(fd.as_raw_fd(), F_GETFL)));
  // The other status flags, such as `O_APPEND`, are carried over, since `F_SETFL` replaces the
  // whole set. Duplicated descriptors share these flags and see the change.
  int wanted = nonblocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  if (wanted != flags) QUON_TRY(cvt(::fcntl(fd.as_raw_fd(), F_SETFL, wanted)));
  return Ok();
}

}  // namespace quon::std::sys::unix::fd
