// `io::BufRead`: a reader with a buffer of its own, which can hand out what
// it holds and so read up to a delimiter without reading past it.
//
//     #include "quon/std/io/impls.hpp"
//     io::SliceReader reader(Str("one\ntwo\n").as_bytes());
//     String line;
//     io::Result<usize> n = reader.read_line(line);   // includes the '\n'
//     auto lines = io::lines(reader);
//     for (Option<io::Result<String>> l = lines.next(); l.is_some(); l = lines.next()) use(l);
#pragma once

#include <utility>

#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/slice/memchr.hpp"
#include "quon/std/io/read.hpp"

namespace quon::std::io {

class BufRead;

// Appends bytes to `buf` up to and including the first `delim`, or to the end
// of the stream: the number appended (0 at the end). Bytes appended before an
// error stay in `buf`.
QUON_EXPORT Result<usize> read_until(BufRead& r, u8 delim, Vec<u8>& buf);

// The loop of `read_until` over any reader `B` with `fill_buf` and `consume`;
// a concrete `B` runs it without virtual calls.
template <class B>
Result<usize> read_until_with(B& r, u8 delim, Vec<u8>& buf) {
  usize total = 0;
  for (;;) {
    Result<Slice<const u8>> filled = r.fill_buf();
    if (filled.is_err()) {
      if (filled.unwrap_err_unchecked().kind() == ErrorKind::Interrupted) continue;
      return Err(::std::move(filled).unwrap_err_unchecked());
    }
    Slice<const u8> available = filled.unwrap_unchecked();
    if (available.is_empty()) return Ok(total);
    Option<usize> hit = core::slice::memchr::memchr(delim, available);
    usize used = hit.is_some() ? hit.unwrap_unchecked() + 1 : available.len();
    buf.extend_from_slice(available.slice_to(used));
    r.consume(used);
    total += used;
    if (hit.is_some()) return Ok(total);
  }
}

class BufRead : public Read {
 public:
  // The buffered bytes, refilled from the stream when none are left; empty at
  // the end of the stream.
  virtual Result<Slice<const u8>> fill_buf() = 0;
  // Marks `n` of the buffered bytes used.
  virtual void consume(usize n) = 0;
  virtual Result<usize> read_until(u8 delim, Vec<u8>& buf) {
    return io::read_until(*this, delim, buf);
  }
  // Appends a line, its '\n' included, if it is valid UTF-8 (otherwise the
  // `InvalidData` constant "stream did not contain valid UTF-8" and `buf` is
  // left as it was).
  virtual Result<usize> read_line(String& buf) {
    return append_to_string(buf, [this](Vec<u8>& b) { return io::read_until(*this, '\n', b); });
  }

 protected:
  BufRead() = default;
  BufRead(const BufRead&) = default;
  BufRead& operator=(const BufRead&) = default;
  ~BufRead() = default;
};

// The lines of a reader, without their "\n" or "\r\n": `Some(Ok(line))`,
// `Some(Err(e))`, or `None` at the end.
template <class B>
class Lines : public core::iter::RangeFor<Lines<B>, Result<String>> {
 public:
  explicit Lines(B reader) : reader_(::std::forward<B>(reader)) {}

  Option<Result<String>> next() {
    String line;
    Result<usize> r = reader_.read_line(line);
    if (r.is_err()) return Some(Result<String>(Err(::std::move(r).unwrap_err_unchecked())));
    if (r.unwrap_unchecked() == 0) return None;
    Vec<u8>& bytes = line.as_mut_vec();
    if (bytes.len() > 0 && bytes.as_ptr()[bytes.len() - 1] == '\n') {
      bytes.set_len(bytes.len() - 1);
      if (bytes.len() > 0 && bytes.as_ptr()[bytes.len() - 1] == '\r')
        bytes.set_len(bytes.len() - 1);
    }
    return Some(Result<String>(Ok(::std::move(line))));
  }

 private:
  B reader_;
};

// The parts of a reader between `delim` bytes, without the delimiter.
template <class B>
class Split : public core::iter::RangeFor<Split<B>, Result<Vec<u8>>> {
 public:
  Split(B reader, u8 delim) : reader_(::std::forward<B>(reader)), delim_(delim) {}

  Option<Result<Vec<u8>>> next() {
    Vec<u8> part;
    Result<usize> r = reader_.read_until(delim_, part);
    if (r.is_err()) return Some(Result<Vec<u8>>(Err(::std::move(r).unwrap_err_unchecked())));
    if (r.unwrap_unchecked() == 0) return None;
    if (part.as_ptr()[part.len() - 1] == delim_) part.set_len(part.len() - 1);
    return Some(Result<Vec<u8>>(Ok(::std::move(part))));
  }

 private:
  B reader_;
  u8 delim_;
};

// The lines of `reader`: borrowed for an lvalue, owned for an rvalue.
template <class B>
Lines<B> lines(B&& reader) {
  return Lines<B>(::std::forward<B>(reader));
}
template <class B>
Split<B> split(B&& reader, u8 delim) {
  return Split<B>(::std::forward<B>(reader), delim);
}

}  // namespace quon::std::io
