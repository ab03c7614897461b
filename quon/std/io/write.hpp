// `io::Write`: the interface of every byte sink. A stream implements `write`
// and `flush`; the interface supplies writing a whole buffer, a whole list of
// slices, and formatted text.
//
//     struct Counter final : io::Write {
//       usize n = 0;
//       io::Result<usize> write(Slice<const u8> b) override { n += b.len(); return Ok(b.len()); }
//       io::Result<void> flush() override { return Ok(); }
//     };
//     Counter c;
//     io::Result<void> r = io::write_fmt(c, "{} + {}\n"_f, 1, 2);   // c.n == 6
//
// The whole-buffer loops retry `Interrupted` and return every other error at
// once. Streams are used, not owned, through this interface: it has no
// virtual destructor.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/io_slice.hpp"

namespace quon::std::io {

class Write;

// One attempt on the first non-empty slice: the vectored write of a stream
// that cannot gather.
QUON_EXPORT Result<usize> default_write_vectored(Write& w, Slice<const IoSlice> bufs);
// `write` until all of `buf` is written. A write of 0 bytes fails with the
// `WriteZero` constant "failed to write whole buffer".
QUON_EXPORT Result<void> default_write_all(Write& w, Slice<const u8> buf);
// `write_vectored` until every slice is written, advancing `bufs` in place;
// the same errors as `default_write_all`.
QUON_EXPORT Result<void> default_write_all_vectored(Write& w, Slice<IoSlice> bufs);
// Formats `args` into `w` through `write_all`. Fails with the first write
// error, or with the `Uncategorized` constant "formatter error" when a
// formatting function failed by itself.
QUON_EXPORT Result<void> default_write_fmt(Write& w, const core::fmt::Arguments& args);

// Panics: a writer claimed to have written `n` bytes of the `len` it was given.
[[noreturn]] QUON_EXPORT void invalid_write_count(usize n, usize len);

class Write {
 public:
  // Writes some prefix of `buf` in one attempt; the number of bytes written.
  virtual Result<usize> write(Slice<const u8> buf) = 0;
  // Writes from the slices in order, in one attempt.
  virtual Result<usize> write_vectored(Slice<const IoSlice> bufs) {
    return default_write_vectored(*this, bufs);
  }
  // True when `write_vectored` really gathers.
  virtual bool is_write_vectored() const { return false; }
  // Pushes buffered bytes on to their destination.
  virtual Result<void> flush() = 0;
  virtual Result<void> write_all(Slice<const u8> buf) { return default_write_all(*this, buf); }
  virtual Result<void> write_all_vectored(Slice<IoSlice> bufs) {
    return default_write_all_vectored(*this, bufs);
  }
  virtual Result<void> write_fmt(const core::fmt::Arguments& args) {
    return default_write_fmt(*this, args);
  }

 protected:
  Write() = default;
  Write(const Write&) = default;
  Write& operator=(const Write&) = default;
  ~Write() = default;
};

// `w.write_fmt` of `"..."_f` with `args`.
template <core::fmt::compile::Literal L, class... A>
Result<void> write_fmt(Write& w, core::fmt::FormatString<L> format, const A&... args) {
  return w.write_fmt(format_args(format, args...));
}

// Checks a count a writer returned against the bytes it was given.
inline usize checked_write_count(usize n, usize len) {
  if (QUON_UNLIKELY(n > len)) invalid_write_count(n, len);
  return n;
}

}  // namespace quon::std::io
