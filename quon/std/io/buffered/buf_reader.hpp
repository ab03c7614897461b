// `BufReader<R>`: reads large blocks from `R` and serves small reads, lines
// and delimiters from memory.
//
//     #include "quon/std/io/impls.hpp"
//     BufReader<SliceReader> in(SliceReader(Str("a\nb").as_bytes()));          // 8 KiB buffer
//     BufReader<SliceReader> small(64, SliceReader(Str("a\nb").as_bytes()));   // 64 bytes
//     String line;
//     io::Result<usize> n = in.read_line(line);
//
// The buffer is allocated once and never grows; it is zeroed at most once in
// its life, on the first refill from a reader that cannot fill uninitialised
// memory. Reads of at least the buffer's size into an empty buffer go
// straight to `R`.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

#include "quon/alloc/raw_vec.hpp"
#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/borrowed_buf.hpp"
#include "quon/std/io/buf_read.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/read.hpp"

namespace quon::std::io::buffered {

// The capacity of a reader or writer made without one.
inline constexpr usize DEFAULT_BUF_SIZE = 8 * 1024;

// The block of a `BufReader` and how much of it is used: bytes [pos, filled)
// are buffered data, [0, initialized) are known to be initialised.
class ReadBuffer {
 public:
  // An uninitialised block of `capacity` bytes (none for 0).
  explicit ReadBuffer(usize capacity)
      : block_(::quon::alloc::raw_vec::RawVec<u8>::with_capacity(capacity)) {}

  usize capacity() const { return block_.capacity(); }
  bool is_empty() const { return pos_ >= filled_; }
  // The buffered data.
  Slice<const u8> buffer() const {
    return Slice<const u8>::from_raw_parts(block_.ptr() + pos_, filled_ - pos_);
  }

  void consume(usize n) { pos_ = n < filled_ - pos_ ? pos_ + n : filled_; }
  void discard() { pos_ = filled_ = 0; }

  // Refills from `reader` if no data is buffered; the buffered data. An error
  // leaves the buffer empty.
  template <class R>
  Result<Slice<const u8>> fill_buf(R& reader) {
    if (is_empty()) {
      BorrowedBuf buf = BorrowedBuf::uninit(block_.ptr(), block_.capacity());
      buf.set_init(initialized_);
      Result<void> r = reader.read_buf(buf.unfilled());
      // Whatever the reader zeroed stays known, even when it then failed.
      initialized_ = buf.init_len();
      if (r.is_err()) return Err(::std::move(r).unwrap_err_unchecked());
      pos_ = 0;
      filled_ = buf.len();
    }
    return Ok(buffer());
  }

  // Moves up to `out.len()` buffered bytes into `out`: the number moved.
  usize copy_to(Slice<u8> out) {
    Slice<const u8> data = buffer();
    usize n = out.len() < data.len() ? out.len() : data.len();
    if (n == 1)
      out.as_ptr()[0] = data.as_ptr()[0];
    else if (n != 0)
      __builtin_memcpy(out.as_ptr(), data.as_ptr(), n);
    pos_ += n;
    return n;
  }
  // Moves buffered bytes into the slices in order, each taking what fits,
  // until either runs out: the number moved.
  QUON_EXPORT usize copy_to_vectored(Slice<IoSliceMut> bufs);

 private:
  ::quon::alloc::raw_vec::RawVec<u8> block_;
  usize pos_ = 0;
  usize filled_ = 0;
  usize initialized_ = 0;
};

// Appends `bytes` to `out` if they are valid UTF-8 (their length), else the
// `InvalidData` constant "stream did not contain valid UTF-8".
QUON_EXPORT Result<usize> append_valid_utf8(String& out, const Vec<u8>& bytes);

template <class R>
concept Reader = ::std::is_object_v<R> && ::std::derived_from<R, Read>;

template <Reader R>
class BufReader final : public BufRead {
 public:
  explicit BufReader(R inner) : BufReader(DEFAULT_BUF_SIZE, ::std::move(inner)) {}
  // Panics: `capacity` exceeds 2^63 - 1 bytes.
  BufReader(usize capacity, R inner) : inner_(::std::move(inner)), buf_(capacity) {}
  static BufReader with_capacity(usize capacity, R inner) {
    return BufReader(capacity, ::std::move(inner));
  }

  BufReader(BufReader&&) = default;
  BufReader& operator=(BufReader&&) = default;

  const R& get_ref() const { return inner_; }
  // Reading from the inner reader directly skips the buffered data.
  R& get_mut() { return inner_; }
  // The buffered data.
  Slice<const u8> buffer() const { return buf_.buffer(); }
  usize capacity() const { return buf_.capacity(); }
  // The inner reader; buffered data is lost.
  R into_inner() && { return ::std::move(inner_); }

  Result<usize> read(Slice<u8> out) override {
    if (buf_.is_empty() && out.len() >= buf_.capacity()) {
      buf_.discard();
      return inner_.read(out);
    }
    QUON_TRY(fill_buf());
    return Ok(buf_.copy_to(out));
  }
  Result<usize> read_vectored(Slice<IoSliceMut> bufs) override {
    if (buf_.is_empty() && total_len(bufs) >= buf_.capacity()) {
      buf_.discard();
      return inner_.read_vectored(bufs);
    }
    QUON_TRY(fill_buf());
    return Ok(buf_.copy_to_vectored(bufs));
  }
  bool is_read_vectored() const override { return inner_.is_read_vectored(); }
  Result<void> read_buf(BorrowedCursor cursor) override {
    if (buf_.is_empty() && cursor.capacity() >= buf_.capacity()) {
      buf_.discard();
      return inner_.read_buf(cursor);
    }
    Slice<const u8> data = QUON_TRY(fill_buf());
    usize n = data.len() < cursor.capacity() ? data.len() : cursor.capacity();
    cursor.append(data.slice_to(n));
    buf_.consume(n);
    return Ok();
  }
  Result<void> read_exact(Slice<u8> out) override {
    if (buf_.buffer().len() >= out.len()) {
      (void)buf_.copy_to(out);
      return Ok();
    }
    return default_read_exact(*this, out);
  }
  // The buffered data, then the inner reader's `read_to_end`.
  Result<usize> read_to_end(Vec<u8>& out) override {
    usize buffered = take_buffered(out);
    return Ok(buffered + QUON_TRY(inner_.read_to_end(out)));
  }
  // Into a non-empty string the new text is collected aside and appended
  // only when it is complete and valid.
  Result<usize> read_to_string(String& out) override {
    if (out.is_empty()) return append_to_string(out, [this](Vec<u8>& b) { return read_to_end(b); });
    Vec<u8> bytes;
    QUON_TRY(read_to_end(bytes));
    return append_valid_utf8(out, bytes);
  }
  Result<Slice<const u8>> fill_buf() override { return buf_.fill_buf(inner_); }
  void consume(usize n) override { buf_.consume(n); }
  // The shared algorithms, run on this type directly.
  Result<usize> read_until(u8 delim, Vec<u8>& out) override {
    return read_until_with(*this, delim, out);
  }
  Result<usize> read_line(String& out) override {
    return append_to_string(out, [this](Vec<u8>& b) { return read_until_with(*this, '\n', b); });
  }

 private:
  usize take_buffered(Vec<u8>& out) {
    Slice<const u8> data = buf_.buffer();
    out.extend_from_slice(data);
    buf_.discard();
    return data.len();
  }

  R inner_;
  ReadBuffer buf_;
};

}  // namespace quon::std::io::buffered

namespace quon::core::fmt {
template <class R>
  requires Implements<Debug, R>
struct Debug<::quon::std::io::buffered::BufReader<R>> {
  static Result fmt(const ::quon::std::io::buffered::BufReader<R>& r, Formatter& f) {
    return f.debug_struct_field2_finish(
        "BufReader", "reader", r.get_ref(), "buffer",
        Arguments(format_args("{}/{}"_f, r.buffer().len(), r.capacity())));
  }
};
}  // namespace quon::core::fmt
