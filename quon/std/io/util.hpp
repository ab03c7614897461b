// The trivial streams: `empty()` has no data, `repeat(b)` is the byte `b`
// forever, `sink()` keeps nothing.
//
//     io::Repeat sevens = io::repeat(7);
//     u8 buf[5];
//     io::Result<usize> n = sevens.read(buf);        // 5, all 7
//     io::Sink nothing = io::sink();
//     io::Result<void> r = io::write_fmt(nothing, "{}"_f, 1);   // Ok, nothing kept
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/buf_read.hpp"
#include "quon/std/io/seek.hpp"
#include "quon/std/io/write.hpp"

namespace quon::std::io::util {

// A reader at its end; seeking anywhere lands on 0.
class Empty final : public BufRead, public Seek {
 public:
  Result<usize> read(Slice<u8>) override { return Ok(usize{0}); }
  Result<usize> read_vectored(Slice<IoSliceMut>) override { return Ok(usize{0}); }
  bool is_read_vectored() const override { return true; }
  Result<void> read_buf(BorrowedCursor) override { return Ok(); }
  Result<usize> read_to_end(Vec<u8>&) override { return Ok(usize{0}); }
  Result<usize> read_to_string(String&) override { return Ok(usize{0}); }
  Result<Slice<const u8>> fill_buf() override { return Ok(Slice<const u8>()); }
  void consume(usize) override {}
  Result<u64> seek(SeekFrom) override { return Ok(u64{0}); }
  Result<u64> stream_position() override { return Ok(u64{0}); }
};

// A reader of one byte, repeated without end.
class Repeat final : public Read {
 public:
  explicit Repeat(u8 byte) : byte_(byte) {}

  Result<usize> read(Slice<u8> buf) override {
    if (!buf.is_empty()) __builtin_memset(buf.as_ptr(), byte_, buf.len());
    return Ok(buf.len());
  }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override {
    usize total = 0;
    for (const IoSliceMut& b : bufs) total += read(b.as_mut_slice()).unwrap_unchecked();
    return Ok(total);
  }
  bool is_read_vectored() const override { return true; }
  // Fills all the free space, initialised or not.
  Result<void> read_buf(BorrowedCursor cursor) override {
    usize n = cursor.capacity();
    if (n != 0) __builtin_memset(cursor.as_mut_ptr(), byte_, n);
    cursor.advance(n);
    return Ok();
  }
  Result<void> read_exact(Slice<u8> buf) override {
    (void)read(buf);
    return Ok();
  }
  // The stream has no end, so reading to it could only exhaust memory: an
  // `OutOfMemory` error at once instead.
  Result<usize> read_to_end(Vec<u8>&) override { return Err(Error(ErrorKind::OutOfMemory)); }
  Result<usize> read_to_string(String&) override { return Err(Error(ErrorKind::OutOfMemory)); }

 private:
  u8 byte_;
};

// A writer that accepts everything and keeps nothing.
class Sink final : public Write {
 public:
  Result<usize> write(Slice<const u8> buf) override { return Ok(buf.len()); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    usize total = 0;
    for (const IoSlice& b : bufs) total += b.len();
    return Ok(total);
  }
  bool is_write_vectored() const override { return true; }
  Result<void> flush() override { return Ok(); }
};

inline Empty empty() { return Empty(); }
inline Repeat repeat(u8 byte) { return Repeat(byte); }
inline Sink sink() { return Sink(); }

}  // namespace quon::std::io::util

namespace quon::std::io {
using util::Empty;
using util::empty;
using util::Repeat;
using util::repeat;
using util::Sink;
using util::sink;
}  // namespace quon::std::io

namespace quon::core::fmt {
template <>
struct Debug<::quon::std::io::util::Empty> {
  static Result fmt(const ::quon::std::io::util::Empty&, Formatter& f) {
    return f.debug_struct("Empty").finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::io::util::Repeat> {
  static Result fmt(const ::quon::std::io::util::Repeat&, Formatter& f) {
    return f.debug_struct("Repeat").finish_non_exhaustive();
  }
};
template <>
struct Debug<::quon::std::io::util::Sink> {
  static Result fmt(const ::quon::std::io::util::Sink&, Formatter& f) {
    return f.debug_struct("Sink").finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
