// `FileDesc`: the platform's descriptor, owning one `OwnedFd`; every
// descriptor read and write of files, pipes, sockets and the standard
// streams goes through the calls below.
//
//     #include <fcntl.h>
//     FileDesc fd = FileDesc::from_raw_fd(::open("/dev/null", O_RDWR));
//     u8 buf[64];
//     io::Result<usize> n = fd.read(buf);                            // one `read`
//     io::Result<usize> m = fd.write_at(Str("x").as_bytes(), 4096);  // `pwrite`
//     io::Result<FileDesc> copy = fd.duplicate();      // close-on-exec, 3 or above
//     String s = format("{:?}"_f, fd);                 // "FileDesc(OwnedFd { fd: 3 })"
//
// One call passes at most `READ_LIMIT` bytes and `io::MAX_IOV` slices (the
// platform rejects more); longer requests are partial, and the loops of
// `io::Read` and `io::Write` complete them. `EINTR` comes back as
// `Interrupted`: nothing here retries.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/borrowed_buf.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/io_slice.hpp"
#include "quon/std/io/read.hpp"
#include "quon/std/io/write.hpp"
#include "quon/std/os/fd.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::fd {

using std::os::fd::BorrowedFd;
using std::os::fd::OwnedFd;
using std::os::fd::RawFd;

// The largest count one `read` or `write` passes on: 2^31 - 2.
inline constexpr usize READ_LIMIT = 0x7fff'fffe;

// The single calls, on any descriptor.
QUON_EXPORT io::Result<usize> read(BorrowedFd fd, Slice<u8> buf);
QUON_EXPORT io::Result<usize> read_vectored(BorrowedFd fd, Slice<io::IoSliceMut> bufs);
// Reads into the cursor's free space, which may be uninitialised.
QUON_EXPORT io::Result<void> read_buf(BorrowedFd fd, io::BorrowedCursor cursor);
QUON_EXPORT io::Result<usize> read_at(BorrowedFd fd, Slice<u8> buf, u64 offset);
QUON_EXPORT io::Result<usize> write(BorrowedFd fd, Slice<const u8> buf);
QUON_EXPORT io::Result<usize> write_vectored(BorrowedFd fd, Slice<const io::IoSlice> bufs);
QUON_EXPORT io::Result<usize> write_at(BorrowedFd fd, Slice<const u8> buf, u64 offset);
QUON_EXPORT io::Result<void> set_cloexec(BorrowedFd fd);
// Sets or clears `O_NONBLOCK`, changing the flags only when they differ.
QUON_EXPORT io::Result<void> set_nonblocking(BorrowedFd fd, bool nonblocking);

class FileDesc : public io::Read, public io::Write {
 public:
  explicit FileDesc(OwnedFd fd) : fd_(::std::move(fd)) {}
  // Takes ownership of `fd`. Panics on -1.
  static FileDesc from_raw_fd(RawFd fd, Location loc = {}) {
    return FileDesc(OwnedFd::from_raw_fd(fd, loc));
  }
  FileDesc(FileDesc&&) = default;
  FileDesc& operator=(FileDesc&&) = default;

  RawFd as_raw_fd() const { return fd_.as_raw_fd(); }
  BorrowedFd as_fd() const { return fd_.as_fd(); }
  const OwnedFd& as_inner() const { return fd_; }
  OwnedFd into_inner() && { return ::std::move(fd_); }
  RawFd into_raw_fd() && { return ::std::move(fd_).into_raw_fd(); }

  io::Result<usize> read(Slice<u8> buf) override { return fd::read(as_fd(), buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override {
    return fd::read_vectored(as_fd(), bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<void> read_buf(io::BorrowedCursor cursor) override {
    return fd::read_buf(as_fd(), cursor);
  }
  io::Result<usize> read_at(Slice<u8> buf, u64 offset) const {
    return fd::read_at(as_fd(), buf, offset);
  }

  io::Result<usize> write(Slice<const u8> buf) override { return fd::write(as_fd(), buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    return fd::write_vectored(as_fd(), bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<void> flush() override { return Ok(); }
  io::Result<usize> write_at(Slice<const u8> buf, u64 offset) const {
    return fd::write_at(as_fd(), buf, offset);
  }

  io::Result<void> set_cloexec() const { return fd::set_cloexec(as_fd()); }
  io::Result<void> set_nonblocking(bool nonblocking) const {
    return fd::set_nonblocking(as_fd(), nonblocking);
  }
  // A new descriptor for the same file: close-on-exec, numbered 3 or above.
  io::Result<FileDesc> duplicate() const {
    OwnedFd copy = QUON_TRY(fd_.try_clone());
    return Ok(FileDesc(::std::move(copy)));
  }

 private:
  OwnedFd fd_;
};

}  // namespace quon::std::sys::unix::fd

namespace quon::core::fmt {
// "FileDesc(OwnedFd { fd: 3 })"
template <>
struct Debug<::quon::std::sys::unix::fd::FileDesc> {
  static Result fmt(const ::quon::std::sys::unix::fd::FileDesc& fd, Formatter& f) {
    return f.debug_tuple_field1_finish("FileDesc", fd.as_inner());
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
