// `io::Read`: the interface of every byte source. A stream implements `read`;
// the interface supplies reading into uninitialised memory, to the end, into
// text, and an exact amount.
//
//     #include "quon/std/io/impls.hpp"
//     struct Zeros final : io::Read {
//       io::Result<usize> read(Slice<u8> b) override {
//         for (u8& x : b) x = 0;
//         return Ok(b.len());
//       }
//     };
//     io::SliceReader reader(Str("text").as_bytes());
//     Vec<u8> all;
//     io::Result<usize> n = reader.read_to_end(all);
//     String text;
//     io::Result<usize> m = reader.read_to_string(text);   // text unchanged unless valid UTF-8
//
// The loops retry `Interrupted` and return every other error at once. A
// reader that reports more bytes than its buffer holds is a broken reader:
// the library panics rather than trust the count. Streams are used, not
// owned, through this interface: it has no virtual destructor.
#pragma once

#include <utility>

#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/converts.hpp"
#include "quon/std/io/borrowed_buf.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/io_slice.hpp"

namespace quon::std::io {

class Read;

// One attempt into the first non-empty slice: the vectored read of a stream
// that cannot scatter.
QUON_EXPORT Result<usize> default_read_vectored(Read& r, Slice<IoSliceMut> bufs);
// Zeroes the cursor's uninitialised bytes (once: they stay initialised), then
// one `read` into all of its free space.
QUON_EXPORT Result<void> default_read_buf(Read& r, BorrowedCursor cursor);
// Appends everything up to the end of the stream to `buf`: the number of
// bytes appended. Reads straight into spare capacity, never zeroes the same
// bytes twice, and does not grow a buffer sized exactly to the stream. On an
// error the bytes read before it stay in `buf`.
QUON_EXPORT Result<usize> default_read_to_end(Read& r, Vec<u8>& buf);
// Fills all of `buf`. End of stream first fails with the `UnexpectedEof`
// constant "failed to fill whole buffer"; `buf` is then partly filled.
QUON_EXPORT Result<void> default_read_exact(Read& r, Slice<u8> buf);

// Panics: a reader claimed to have read `n` bytes into a buffer of `len`.
[[noreturn]] QUON_EXPORT void invalid_read_count(usize n, usize len);

// Checks a count a reader returned against the buffer it was given.
inline usize checked_read_count(usize n, usize len) {
  if (QUON_UNLIKELY(n > len)) invalid_read_count(n, len);
  return n;
}

// True when `bytes` are all ASCII, tested a word at a time; inlined so that
// short ASCII lines skip the full UTF-8 check (a third of `read_line`'s time,
// measured).
inline bool is_ascii(Slice<const u8> bytes) {
  constexpr u64 HIGH_BITS = 0x8080808080808080u;
  const u8* p = bytes.as_ptr();
  const usize n = bytes.len();
  auto word = [p](usize at) {
    u64 w;
    __builtin_memcpy(&w, p + at, 8);
    return w;
  };
  if (n < 8) {
    for (usize i = 0; i < n; ++i)
      if (p[i] >= 0x80) return false;
    return true;
  }
  for (usize i = 0; i + 8 <= n; i += 8)
    if (word(i) & HIGH_BITS) return false;
  return (word(n - 8) & HIGH_BITS) == 0;  // the tail, overlapping the last whole word
}

// Runs `step` (which appends bytes to the string's buffer) and keeps what it
// appended only if that is valid UTF-8. Invalid: the string is restored and
// the result is the step's error, or the `InvalidData` constant "stream did
// not contain valid UTF-8". Valid: the step's own result, even an error. The
// string is restored if `step` unwinds, too.
template <class F>
Result<usize> append_to_string(String& s, F&& step) {
  Vec<u8>& bytes = s.as_mut_vec();
  struct Guard {
    Vec<u8>* bytes;
    usize len;
    ~Guard() { bytes->set_len(len); }
  } guard{&bytes, bytes.len()};
  Result<usize> r = step(bytes);
  Slice<const u8> added = bytes.as_slice().slice_from(guard.len);
  if (!is_ascii(added) && core::str::from_utf8(added).is_err()) {
    if (r.is_err()) return r;
    return Err(Error::from_static_message(error::constants::INVALID_UTF8));
  }
  guard.len = bytes.len();
  return r;
}

class Read {
 public:
  // Reads into a prefix of `buf` in one attempt: the number of bytes read, 0
  // at the end of the stream (for a non-empty `buf`).
  virtual Result<usize> read(Slice<u8> buf) = 0;
  // Reads into the slices in order, in one attempt.
  virtual Result<usize> read_vectored(Slice<IoSliceMut> bufs) {
    return default_read_vectored(*this, bufs);
  }
  // True when `read_vectored` really scatters.
  virtual bool is_read_vectored() const { return false; }
  // Reads into the cursor's free space in one attempt, advancing it.
  virtual Result<void> read_buf(BorrowedCursor cursor) { return default_read_buf(*this, cursor); }
  virtual Result<usize> read_to_end(Vec<u8>& buf) { return default_read_to_end(*this, buf); }
  // Appends the rest of the stream to `buf` if it is valid UTF-8.
  virtual Result<usize> read_to_string(String& buf) {
    return append_to_string(buf, [this](Vec<u8>& b) { return default_read_to_end(*this, b); });
  }
  virtual Result<void> read_exact(Slice<u8> buf) { return default_read_exact(*this, buf); }

 protected:
  Read() = default;
  Read(const Read&) = default;
  Read& operator=(const Read&) = default;
  ~Read() = default;
};

// The stream a byte at a time: each `next()` is `Some(Ok(byte))`,
// `Some(Err(e))`, or `None` at the end. `Interrupted` is retried.
//
//     Bytes<MyReader&> bytes = io::bytes(reader);
//     while (auto b = bytes.next(); b.is_some()) ...
//     for (Result<u8>& b : io::bytes(reader)) ...      // or range-for
template <class R>
class Bytes : public core::iter::RangeFor<Bytes<R>, Result<u8>> {
 public:
  explicit Bytes(R reader) : reader_(::std::forward<R>(reader)) {}

  Option<Result<u8>> next() {
    u8 byte;
    for (;;) {
      Result<usize> r = reader_.read(Slice<u8>::from_raw_parts(&byte, 1));
      if (r.is_ok()) {
        if (checked_read_count(r.unwrap_unchecked(), 1) == 0) return None;
        return Some(Result<u8>(Ok(byte)));
      }
      if (r.unwrap_err_unchecked().kind() != ErrorKind::Interrupted)
        return Some(Result<u8>(Err(::std::move(r).unwrap_err_unchecked())));
    }
  }

 private:
  R reader_;
};

// The bytes of `reader`: borrowed for an lvalue, owned for an rvalue.
template <class R>
Bytes<R> bytes(R&& reader) {
  return Bytes<R>(::std::forward<R>(reader));
}

}  // namespace quon::std::io
