// `LineWriterShim<W>`: the line rules of `LineWriter`, as a short-lived view
// of a `BufWriter<W>`. Complete lines go to `W` at once, in one call; only an
// unfinished last line stays buffered. A completed line is waiting exactly
// when the buffer's last byte is '\n'.
//
//     #include "quon/std/io/impls.hpp"
//     Vec<u8> bytes;
//     BufWriter<VecWriter> buffered(1024, VecWriter{bytes});
//     io::Result<usize> n = LineWriterShim<VecWriter>(buffered).write(Str("a\nb").as_bytes());
#pragma once

#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/std/io/buffered/buf_writer.hpp"
#include "quon/std/io/error.hpp"
#include "quon/std/io/io_slice.hpp"
#include "quon/std/io/write.hpp"

namespace quon::std::io::buffered {

// The index of the last '\n' in `bytes`.
QUON_EXPORT Option<usize> last_newline_in(Slice<const u8> bytes);

namespace detail {
// Whether one of the eight bytes of `word` is '\n' (exact: a borrow can only
// misplace a match, not invent one).
QUON_INLINE bool has_newline(u64 word) {
  u64 x = word ^ 0x0A0A0A0A0A0A0A0Au;
  return ((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) != 0;
}
}  // namespace detail

// Formatted output arrives in short pieces, mostly without a newline: up to
// 16 bytes are tested here in two overlapping words (below 8 bytes, two
// overlapping halves of one word), without the call to the vector search.
QUON_INLINE Option<usize> last_newline(Slice<const u8> bytes) {
  const u8* p = bytes.as_ptr();
  usize n = bytes.len();
  if (n > 16) return last_newline_in(bytes);
  if (n >= 8) {
    u64 head, tail;
    __builtin_memcpy(&head, p, 8);
    __builtin_memcpy(&tail, p + n - 8, 8);
    if (!detail::has_newline(head) && !detail::has_newline(tail)) return None;
  } else if (n >= 4) {
    u32 head, tail;
    __builtin_memcpy(&head, p, 4);
    __builtin_memcpy(&tail, p + n - 4, 4);
    if (!detail::has_newline(u64{head} << 32 | tail)) return None;
  }
  for (usize i = n; i > 0; --i)
    if (p[i - 1] == '\n') return Some(i - 1);
  return None;
}

// The index of the last slice that holds a '\n'.
QUON_EXPORT Option<usize> last_slice_with_newline(Slice<const IoSlice> bufs);
// What to buffer after the stream took `flushed` bytes of `bytes`, whose
// complete lines end at `lines_end`: the rest when all lines went out;
// otherwise the unwritten part of the lines if it fits in `capacity`, else
// the first `capacity` bytes of it, cut after their last '\n' if any.
QUON_EXPORT Slice<const u8> tail_to_buffer(Slice<const u8> bytes, usize lines_end, usize flushed,
                                           usize capacity);

template <Writer W>
class LineWriterShim final : public Write {
 public:
  explicit LineWriterShim(BufWriter<W>& buffer) : buffer_(&buffer) {}

  Result<usize> write(Slice<const u8> bytes) override {
    Option<usize> newline = last_newline(bytes);
    if (newline.is_none()) {
      QUON_TRY(flush_if_completed_line());
      return buffer_->write(bytes);
    }
    usize lines_end = newline.unwrap_unchecked() + 1;
    QUON_TRY(buffer_->flush_buf());
    usize flushed =
        checked_write_count(QUON_TRY(inner().write(bytes.slice_to(lines_end))), lines_end);
    if (flushed == 0) return Ok(usize{0});
    Slice<const u8> tail = tail_to_buffer(bytes, lines_end, flushed, buffer_->capacity());
    return Ok(flushed + buffer_->write_to_buf(tail));
  }

  Result<void> write_all(Slice<const u8> bytes) override {
    Option<usize> newline = last_newline(bytes);
    if (newline.is_none()) {
      QUON_TRY(flush_if_completed_line());
      return buffer_->write_all(bytes);
    }
    usize lines_end = newline.unwrap_unchecked() + 1;
    Slice<const u8> lines = bytes.slice_to(lines_end);
    if (buffer_->buffer().is_empty()) {
      QUON_TRY(inner().write_all(lines));
    } else {
      QUON_TRY(buffer_->write_all(lines));
      QUON_TRY(buffer_->flush_buf());
    }
    return buffer_->write_all(bytes.slice_from(lines_end));
  }

  Result<usize> write_vectored(Slice<const IoSlice> bufs) override {
    // A stream that cannot gather gets the first non-empty slice alone.
    if (!buffer_->get_ref().is_write_vectored()) {
      for (const IoSlice& b : bufs)
        if (!b.is_empty()) return write(b.as_slice());
      return Ok(usize{0});
    }
    Option<usize> last = last_slice_with_newline(bufs);
    if (last.is_none()) {
      QUON_TRY(flush_if_completed_line());
      return buffer_->write_vectored(bufs);
    }
    usize lines_end = last.unwrap_unchecked() + 1;
    QUON_TRY(buffer_->flush_buf());
    Slice<const IoSlice> lines = bufs.slice_to(lines_end);
    usize lines_len = total_len(lines);
    usize flushed = checked_write_count(QUON_TRY(inner().write_vectored(lines)), lines_len);
    if (flushed < lines_len) return Ok(flushed);
    usize buffered = 0;
    for (const IoSlice& b : bufs.slice_from(lines_end)) {
      if (b.is_empty()) continue;
      usize n = buffer_->write_to_buf(b.as_slice());
      if (n == 0) break;
      buffered += n;
    }
    return Ok(flushed + buffered);
  }

  bool is_write_vectored() const override { return buffer_->is_write_vectored(); }
  Result<void> flush() override { return buffer_->flush(); }

 private:
  W& inner() { return buffer_->get_mut(); }
  // Writes out a complete line left waiting in the buffer by an earlier write.
  Result<void> flush_if_completed_line() {
    Slice<const u8> buffered = buffer_->buffer();
    if (!buffered.is_empty() && buffered.as_ptr()[buffered.len() - 1] == '\n')
      return buffer_->flush_buf();
    return Ok();
  }

  BufWriter<W>* buffer_;
};

}  // namespace quon::std::io::buffered
