// The standard descriptors, raw: reads from descriptor 0 and writes to 1 and
// 2, with no buffer, no lock and no state. They never open or close a
// descriptor.
//
//     auto err = sys::unix::stdio::panic_output();
//     io::Result<void> r = io::write_fmt(err, "fatal: {}\n"_f, "disk on fire");
//     (void)core::fmt::write(err, "as a text sink, errors dropped\n"_f);
//
// Each call is one call of `sys::unix::fd`, with its limits (2^31 - 2 bytes,
// 1024 slices); longer requests are partial reads or writes, which the loops
// of `io::Read` and `io::Write` complete. Errors are reported as they come:
// the closed-descriptor rule lives above, in `std::io::stdio`.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/borrowed_buf.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/io_slice.hpp"
#include "quon/std/io/read.hpp"
#include "quon/std/io/write.hpp"
#include "quon/std/sys/unix/fd.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::stdio {

class Stdin final : public io::Read {
 public:
  io::Result<usize> read(Slice<u8> buf) override { return fd::read(FD, buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override {
    return fd::read_vectored(FD, bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<void> read_buf(io::BorrowedCursor cursor) override { return fd::read_buf(FD, cursor); }

 private:
  static constexpr fd::BorrowedFd FD = fd::BorrowedFd::borrow_raw(0);
};

// Standard output (`N` 1) or standard error (`N` 2).
template <fd::RawFd N>
class FdWriter final : public io::Write {
 public:
  io::Result<usize> write(Slice<const u8> buf) override { return fd::write(FD, buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    return fd::write_vectored(FD, bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<void> flush() override { return Ok(); }

 private:
  static constexpr fd::BorrowedFd FD = fd::BorrowedFd::borrow_raw(N);
};

using Stdout = FdWriter<1>;
using Stderr = FdWriter<2>;

// The writer panics and fatal errors print to: standard error, unlocked.
inline Stderr panic_output() { return Stderr(); }

// A text sink over a byte stream for the panic paths, which have nowhere to
// report an I/O error: the first one ends the formatting, and is dropped.
class FmtAdapter final : public core::fmt::Write {
 public:
  explicit FmtAdapter(io::Write& out) : out_(&out) {}
  core::fmt::Result write_str(Str text) override {
    if (out_->write_all(text.as_bytes()).is_err()) return Err(core::fmt::Error{});
    return Ok();
  }

 private:
  io::Write* out_;
};

}  // namespace quon::std::sys::unix::stdio

namespace quon::core::fmt {
template <::quon::i32 N>
struct WriteAdapter<::quon::std::sys::unix::stdio::FdWriter<N>> {
  using Type = ::quon::std::sys::unix::stdio::FmtAdapter;
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
