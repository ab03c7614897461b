// `LineWriter<W>`: a buffered writer that passes complete lines on to `W` at
// once and keeps only an unfinished last line.
//
//     #include "quon/std/io/impls.hpp"
//     Vec<u8> bytes;
//     LineWriter<VecWriter> out(VecWriter{bytes});                  // 1 KiB buffer
//     io::Result<void> r = io::write_fmt(out, "done: {}\n"_f, 3);   // reaches `bytes` now
//
// Each batch of complete lines goes to `W` in one call; see
// `LineWriterShim` for the rules. Destroying it flushes, as `BufWriter` does.
#pragma once

#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/std/io/buffered/buf_writer.hpp"
#include "quon/std/io/buffered/line_writer_shim.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/write.hpp"

namespace quon::std::io::buffered {

template <Writer W>
class LineWriter final : public Write {
 public:
  static constexpr usize DEFAULT_CAPACITY = 1024;

  explicit LineWriter(W inner) : LineWriter(DEFAULT_CAPACITY, ::std::move(inner)) {}
  // Capacity 0 writes everything straight through.
  LineWriter(usize capacity, W inner) : inner_(capacity, ::std::move(inner)) {}
  static LineWriter with_capacity(usize capacity, W inner) {
    return LineWriter(capacity, ::std::move(inner));
  }
  LineWriter(LineWriter&&) = default;

  const W& get_ref() const { return inner_.get_ref(); }
  W& get_mut() { return inner_.get_mut(); }
  // The buffered writer underneath; writing through it skips the line rules.
  const BufWriter<W>& buffered() const { return inner_; }
  BufWriter<W>& buffered_mut() { return inner_; }

  // The inner writer after a final flush; if that fails, the error with this
  // writer, unchanged.
  ::quon::Result<W, IntoInnerError<LineWriter>> into_inner() && {
    auto r = ::std::move(inner_).into_inner();
    if (r.is_ok()) return Ok(::std::move(r).unwrap_unchecked());
    IntoInnerError<BufWriter<W>> e = ::std::move(r).unwrap_err_unchecked();
    io::Error error = ::std::move(e).into_error();
    return Err(
        IntoInnerError<LineWriter>(LineWriter(::std::move(e).into_inner()), ::std::move(error)));
  }

  Result<usize> write(Slice<const u8> bytes) override { return shim().write(bytes); }
  Result<void> write_all(Slice<const u8> bytes) override { return shim().write_all(bytes); }
  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    return shim().write_vectored(bufs);
  }
  bool is_write_vectored() const override { return inner_.is_write_vectored(); }
  Result<void> flush() override { return inner_.flush(); }

 private:
  explicit LineWriter(BufWriter<W> inner) : inner_(::std::move(inner)) {}
  LineWriterShim<W> shim() { return LineWriterShim<W>(inner_); }

  BufWriter<W> inner_;
};

}  // namespace quon::std::io::buffered

namespace quon::core::fmt {
template <class W>
  requires Implements<Debug, W>
struct Debug<::quon::std::io::buffered::LineWriter<W>> {
  static Result fmt(const ::quon::std::io::buffered::LineWriter<W>& w, Formatter& f) {
    return f.debug_struct("LineWriter")
        .field("writer", w.get_ref())
        .field("buffer", Arguments(format_args("{}/{}"_f, w.buffered().buffer().len(),
                                               w.buffered().capacity())))
        .finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
