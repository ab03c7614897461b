// `BufWriter<W>`: collects small writes in memory and passes them on to `W`
// in large blocks.
//
//     #include "quon/std/io/impls.hpp"
//     Vec<u8> bytes;
//     BufWriter<VecWriter> out(VecWriter{bytes});                 // 8 KiB buffer
//     io::Result<void> r = out.write_all(Str("hello").as_bytes());
//     io::Result<void> f = out.flush();                           // reaches `bytes`
//     auto inner = ::std::move(out).into_inner();                 // flushes first
//
// The buffer never grows past its capacity; a write that cannot fit goes
// straight to `W`. Destroying a `BufWriter` flushes it and drops any error,
// unless a panic interrupted the inner writer: then nothing is written twice.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>

#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/error.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/io_slice.hpp"
#include "quon/std/io/buffered/buf_reader.hpp"
#include "quon/std/io/write.hpp"

namespace quon::std::io::buffered {

// Removes the first `n` bytes of `buf`, moving the rest to the front.
QUON_EXPORT void consume_front(Vec<u8>& buf, usize n);

// The unwritten bytes of a `BufWriter` whose inner writer panicked: whether
// any of them reached the stream is not known.
class WriterPanicked final : public core::error::Error {
 public:
  explicit WriterPanicked(Vec<u8> buf) : buf_(::std::move(buf)) {}
  Vec<u8> into_inner() && { return ::std::move(buf_); }
  const Vec<u8>& buffer() const { return buf_; }

  Str description() const override { return MESSAGE; }
  core::fmt::Result fmt_display(core::fmt::Formatter& f) const override { return f.pad(MESSAGE); }
  // WriterPanicked { buffer: <len>/<capacity> }
  core::fmt::Result fmt_debug(core::fmt::Formatter& f) const override { return debug(*this, f); }

 private:
  static constexpr Str MESSAGE =
      "BufWriter inner writer panicked, what data remains unwritten is not known";
  QUON_EXPORT static core::fmt::Result debug(const WriterPanicked& w, core::fmt::Formatter& f);
  Vec<u8> buf_;
};

// What `into_inner` returns when the final flush failed: the error, and the
// writer itself with its unwritten bytes.
template <class Wr>
class IntoInnerError {
 public:
  IntoInnerError(Wr writer, io::Error error)
      : writer_(::std::move(writer)), error_(::std::move(error)) {}

  const io::Error& error() const { return error_; }
  const Wr& writer() const { return writer_; }
  io::Error into_error() && { return ::std::move(error_); }
  Wr into_inner() && { return ::std::move(writer_); }

 private:
  Wr writer_;
  io::Error error_;
};

template <class W>
concept Writer = ::std::is_object_v<W> && ::std::derived_from<W, Write>;

template <Writer W>
class BufWriter final : public Write {
 public:
  explicit BufWriter(W inner) : BufWriter(DEFAULT_BUF_SIZE, ::std::move(inner)) {}
  // Panics: `capacity` exceeds 2^63 - 1 bytes.
  BufWriter(usize capacity, W inner)
      : buf_(Vec<u8>::with_capacity(capacity)),
        panicked_(false),
        inner_(Some(::std::move(inner))) {}
  static BufWriter with_capacity(usize capacity, W inner) {
    return BufWriter(capacity, ::std::move(inner));
  }

  BufWriter(BufWriter&& other)
      : buf_(::std::move(other.buf_)), panicked_(other.panicked_), inner_(other.inner_.take()) {}
  BufWriter& operator=(BufWriter&&) = delete;
  // May throw: the flush runs the inner writer, which may panic.
  ~BufWriter() noexcept(false) {
    if (inner_.is_some() && !panicked_) (void)flush_buf();
  }

  // Writing to the inner writer directly skips the buffered bytes.
  const W& get_ref() const { return inner_.unwrap_unchecked(); }
  W& get_mut() { return inner_.unwrap_unchecked(); }
  Slice<const u8> buffer() const { return buf_.as_slice(); }
  usize capacity() const { return buf_.capacity(); }
  // True while the inner writer runs on the buffer's behalf, and for good if
  // it panicked.
  bool panicked() const { return panicked_; }

  // Writes the buffered bytes out; the unwritten rest stays buffered when
  // that fails (or unwinds). The inner writer taking 0 bytes fails with the
  // `WriteZero` constant "failed to write the buffered data".
  Result<void> flush_buf() {
    struct Guard {
      Vec<u8>* buf;
      usize written;
      ~Guard() {
        if (written != 0) consume_front(*buf, written);
      }
    } guard{&buf_, 0};
    W& inner = get_mut();
    while (guard.written < buf_.len()) {
      Slice<const u8> rest = buf_.as_slice().slice_from(guard.written);
      panicked_ = true;
      Result<usize> r = inner.write(rest);
      panicked_ = false;
      if (r.is_ok()) {
        usize n = checked_write_count(r.unwrap_unchecked(), rest.len());
        if (n == 0) return Err(Error::from_static_message(error::constants::BUFFERED_WRITE_ZERO));
        guard.written += n;
      } else if (r.unwrap_err_unchecked().kind() != ErrorKind::Interrupted) {
        return Err(::std::move(r).unwrap_err_unchecked());
      }
    }
    return Ok();
  }

  // Appends as much of `bytes` as fits: the number appended.
  usize write_to_buf(Slice<const u8> bytes) {
    usize n = bytes.len() < spare_capacity() ? bytes.len() : spare_capacity();
    append(bytes.slice_to(n));
    return n;
  }

  Result<usize> write(Slice<const u8> bytes) override {
    if (QUON_LIKELY(bytes.len() < spare_capacity())) {
      append(bytes);
      return Ok(bytes.len());
    }
    return write_cold(bytes);
  }
  Result<void> write_all(Slice<const u8> bytes) override {
    if (QUON_LIKELY(bytes.len() < spare_capacity())) {
      append(bytes);
      return Ok();
    }
    return write_all_cold(bytes);
  }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    if (get_ref().is_write_vectored()) return write_vectored_gathering(bufs);
    return write_vectored_one_by_one(bufs);
  }
  bool is_write_vectored() const override { return true; }
  Result<void> flush() override {
    QUON_TRY(flush_buf());
    return get_mut().flush();
  }

  // The inner writer after a final flush; if that fails, the error with this
  // writer, unchanged.
  ::quon::Result<W, IntoInnerError<BufWriter>> into_inner() && {
    Result<void> r = flush_buf();
    if (r.is_err())
      return Err(
          IntoInnerError<BufWriter>(::std::move(*this), ::std::move(r).unwrap_err_unchecked()));
    return Ok(::std::move(*this).into_parts().inner);
  }
  // The inner writer and the unwritten bytes, without writing anything; the
  // bytes come as a `WriterPanicked` if the inner writer panicked.
  struct Parts {
    W inner;
    ::quon::Result<Vec<u8>, WriterPanicked> buffer;
  };
  Parts into_parts() && {
    Vec<u8> buf = ::std::move(buf_);
    W inner = inner_.take().unwrap_unchecked();
    if (panicked_) return Parts{::std::move(inner), Err(WriterPanicked(::std::move(buf)))};
    return Parts{::std::move(inner), Ok(::std::move(buf))};
  }

 private:
  usize spare_capacity() const { return buf_.capacity() - buf_.len(); }
  // Safety: `bytes` fits in the spare capacity.
  void append(Slice<const u8> bytes) {
    if (!bytes.is_empty()) __builtin_memcpy(buf_.end_ptr(), bytes.as_ptr(), bytes.len());
    buf_.set_len(buf_.len() + bytes.len());
  }

  QUON_NOINLINE Result<usize> write_cold(Slice<const u8> bytes) {
    if (bytes.len() > spare_capacity()) QUON_TRY(flush_buf());
    if (bytes.len() < buf_.capacity()) {
      append(bytes);
      return Ok(bytes.len());
    }
    panicked_ = true;
    Result<usize> r = get_mut().write(bytes);
    panicked_ = false;
    return r;
  }
  QUON_NOINLINE Result<void> write_all_cold(Slice<const u8> bytes) {
    if (bytes.len() > spare_capacity()) QUON_TRY(flush_buf());
    if (bytes.len() < buf_.capacity()) {
      append(bytes);
      return Ok();
    }
    panicked_ = true;
    Result<void> r = get_mut().write_all(bytes);
    panicked_ = false;
    return r;
  }
  Result<usize> write_vectored_gathering(Slice<const IoSlice> bufs) {
    usize total = total_len(bufs);
    if (total > spare_capacity()) QUON_TRY(flush_buf());
    if (total < buf_.capacity()) {
      for (const IoSlice& b : bufs) append(b.as_slice());
      return Ok(total);
    }
    panicked_ = true;
    Result<usize> r = get_mut().write_vectored(bufs);
    panicked_ = false;
    return r;
  }
  // An inner writer that cannot gather gets the buffer's blocks, or the
  // first non-empty slice directly when that alone fills the buffer.
  Result<usize> write_vectored_one_by_one(Slice<const IoSlice> bufs) {
    usize i = 0;
    while (i < bufs.len() && bufs.as_ptr()[i].is_empty()) ++i;
    if (i == bufs.len()) return Ok(usize{0});
    Slice<const u8> first = bufs.as_ptr()[i].as_slice();
    if (first.len() > spare_capacity()) QUON_TRY(flush_buf());
    if (first.len() >= buf_.capacity()) {
      panicked_ = true;
      Result<usize> r = get_mut().write(first);
      panicked_ = false;
      return r;
    }
    append(first);
    usize total = first.len();
    for (++i; i < bufs.len() && bufs.as_ptr()[i].len() <= spare_capacity(); ++i) {
      append(bufs.as_ptr()[i].as_slice());
      total += bufs.as_ptr()[i].len();
    }
    return Ok(total);
  }

  Vec<u8> buf_;
  bool panicked_;
  Option<W> inner_;
};

}  // namespace quon::std::io::buffered

namespace quon::core::fmt {
template <class W>
  requires Implements<Debug, W>
struct Debug<::quon::std::io::buffered::BufWriter<W>> {
  static Result fmt(const ::quon::std::io::buffered::BufWriter<W>& w, Formatter& f) {
    return f.debug_struct_field2_finish(
        "BufWriter", "writer", w.get_ref(), "buffer",
        Arguments(format_args("{}/{}"_f, w.buffer().len(), w.capacity())));
  }
};
template <class Wr>
  requires Implements<Debug, Wr>
struct Debug<::quon::std::io::buffered::IntoInnerError<Wr>> {
  static Result fmt(const ::quon::std::io::buffered::IntoInnerError<Wr>& e, Formatter& f) {
    return f.debug_tuple_field2_finish("IntoInnerError", e.writer(), e.error());
  }
};
template <class Wr>
struct Display<::quon::std::io::buffered::IntoInnerError<Wr>> {
  static Result fmt(const ::quon::std::io::buffered::IntoInnerError<Wr>& e, Formatter& f) {
    return e.error().fmt_display(f);
  }
};
}  // namespace quon::core::fmt
