// Anonymous pipes: `AnonPipe` holds one end, and `read2` drains two of them
// at once.
//
//     auto [r, w] = QUON_TRY(anon_pipe());     // both ends close-on-exec
//     auto [r2, w2] = QUON_TRY(anon_pipe());
//     Vec<u8> out_bytes, err_bytes;
//     QUON_TRY(read2(::std::move(r), out_bytes, ::std::move(r2), err_bytes));
#pragma once

#include <utility>

#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/std/sys/unix/fd.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::pipe {

using fd::FileDesc;

class AnonPipe : public io::Read, public io::Write {
 public:
  explicit AnonPipe(FileDesc fd) : fd_(::std::move(fd)) {}
  AnonPipe(AnonPipe&&) = default;
  AnonPipe& operator=(AnonPipe&&) = default;

  io::Result<usize> read(Slice<u8> buf) override { return fd_.read(buf); }
  io::Result<usize> read_vectored(Slice<io::IoSliceMut> bufs) override {
    return fd_.read_vectored(bufs);
  }
  bool is_read_vectored() const override { return true; }
  io::Result<void> read_buf(io::BorrowedCursor cursor) override { return fd_.read_buf(cursor); }
  io::Result<usize> write(Slice<const u8> buf) override { return fd_.write(buf); }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    return fd_.write_vectored(bufs);
  }
  bool is_write_vectored() const override { return true; }
  io::Result<void> flush() override { return Ok(); }

  const FileDesc& fd() const { return fd_; }
  FileDesc into_inner() && { return ::std::move(fd_); }

 private:
  FileDesc fd_;
};

struct Pipe {
  AnonPipe read;
  AnonPipe write;
};

// A new pipe whose ends are close-on-exec from the start, so that a child
// forked by another thread meanwhile cannot hold them open, and numbered 3
// or above, so that a child's `dup2` onto 0 to 2 never replaces one.
QUON_EXPORT io::Result<Pipe> anon_pipe();

// `fd` itself when numbered 3 or above, else a close-on-exec copy that is
// (the original is closed).
QUON_EXPORT io::Result<FileDesc> above_standard(FileDesc fd);

// Reads both pipes to their ends with one `poll` loop, appending to `out1`
// and `out2`. Both ends are closed when it returns.
QUON_EXPORT io::Result<void> read2(AnonPipe p1, Vec<u8>& out1, AnonPipe p2, Vec<u8>& out2);

}  // namespace quon::std::sys::unix::pipe

#pragma pop_macro("unix")
