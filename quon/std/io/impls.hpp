// In-memory streams: a growable byte buffer as a writer, a byte span as a
// reader.
//
//     Vec<u8> out;
//     io::VecWriter w(out);
//     io::Result<void> r = io::write_fmt(w, "{}\n"_f, 42);   // out holds "42\n"
//     io::SliceReader in(Str("a\nb").as_bytes());
//     String line;
//     io::Result<usize> n = in.read_line(line);              // "a\n"
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/std/io/buf_read.hpp"
#include "quon/std/io/write.hpp"

namespace quon::std::io {

// Appends everything written to a `Vec<u8>`; never fails.
class VecWriter final : public Write {
 public:
  explicit VecWriter(Vec<u8>& bytes) : bytes_(&bytes) {}

  Result<usize> write(Slice<const u8> buf) override {
    bytes_->extend_from_slice(buf);
    return Ok(buf.len());
  }
  // Reserves the total once, then appends each slice.
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return Ok(append_all(*bytes_, bufs));
  }
  bool is_write_vectored() const override { return true; }
  Result<void> flush() override { return Ok(); }
  Result<void> write_all(Slice<const u8> buf) override {
    bytes_->extend_from_slice(buf);
    return Ok();
  }

  // Appends every slice of `bufs`: their total length.
  QUON_EXPORT static usize append_all(Vec<u8>& bytes, Slice<const IoSlice> bufs);

 private:
  Vec<u8>* bytes_;
};

// Reads a byte span from the front; the span shrinks as it is read.
class SliceReader final : public BufRead {
 public:
  explicit SliceReader(Slice<const u8> bytes) : rest_(bytes) {}

  // What is left to read.
  Slice<const u8> remaining() const { return rest_; }

  Result<usize> read(Slice<u8> buf) override { return Ok(take(buf)); }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override {
    usize total = 0;
    for (const IoSliceMut& b : bufs) total += take(b.as_mut_slice());
    return Ok(total);
  }
  bool is_read_vectored() const override { return true; }
  Result<void> read_buf(BorrowedCursor cursor) override {
    usize n = rest_.len() < cursor.capacity() ? rest_.len() : cursor.capacity();
    cursor.append(rest_.slice_to(n));
    rest_ = rest_.slice_from(n);
    return Ok();
  }
  Result<usize> read_to_end(Vec<u8>& buf) override {
    usize n = rest_.len();
    buf.extend_from_slice(rest_);
    rest_ = rest_.slice_from(n);
    return Ok(n);
  }
  // Too short a span is used up and fails with the `UnexpectedEof` constant.
  Result<void> read_exact(Slice<u8> buf) override {
    if (buf.len() > rest_.len()) {
      rest_ = rest_.slice_from(rest_.len());
      return Err(Error::from_static_message(error::constants::READ_EXACT_EOF));
    }
    take(buf);
    return Ok();
  }
  Result<Slice<const u8>> fill_buf() override { return Ok(rest_); }
  void consume(usize n) override { rest_ = rest_.slice_from(n < rest_.len() ? n : rest_.len()); }

 private:
  usize take(Slice<u8> buf) {
    usize n = buf.len() < rest_.len() ? buf.len() : rest_.len();
    if (n != 0) __builtin_memcpy(buf.as_ptr(), rest_.as_ptr(), n);
    rest_ = rest_.slice_from(n);
    return n;
  }

  Slice<const u8> rest_;
};

}  // namespace quon::std::io
