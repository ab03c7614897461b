/*
 * Supplies the fallback algorithms behind `Read`, built on the reader's own `read` and `read_buf`.
 * The single-attempt forms pass every error on, `Interrupted` included, while the looping forms
 * retry that one. A count is checked before it moves a cursor or shortens a slice.
 */
#include "quon/std/io/read.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::io {

namespace {
// What the probe reads when a buffer filled up exactly.
constexpr usize PROBE_SIZE = 32;

bool interrupted(const Error& e) { return e.kind() == ErrorKind::Interrupted; }

// One `read` into `buf`, retried while interrupted.
Result<usize> read_retrying(Read& r, Slice<u8> buf) {
  for (;;) {
    Result<usize> res = r.read(buf);
    if (res.is_ok()) return Ok(checked_read_count(res.unwrap_unchecked(), buf.len()));
    if (!interrupted(res.unwrap_err_unchecked())) return res;
  }
}
}  // namespace

void invalid_read_count(usize n, usize len) {
  core::panicking::panic_fmt(
      format_args("a reader reported reading {} bytes into a buffer of {}"_f, n, len), Location{});
}

Result<usize> default_read_vectored(Read& r, Slice<IoSliceMut> bufs) {
  for (const IoSliceMut& b : bufs)
    if (!b.is_empty()) return r.read(b.as_mut_slice());
  // With no room in the list the reader is still called, so its own answer for an empty buffer is
  // what the caller gets.
  return r.read(Slice<u8>());
}

Result<void> default_read_buf(Read& r, BorrowedCursor cursor) {
  Slice<u8> free = cursor.ensure_init();
  usize n = checked_read_count(QUON_TRY(r.read(free)), free.len());
  cursor.advance(n);
  return Ok();
}

Result<usize> default_read_to_end(Read& r, Vec<u8>& buf) {
  const usize start_len = buf.len();
  const usize start_cap = buf.capacity();
  usize initialized = 0;  // spare bytes known to be initialised, carried between passes
  for (;;) {
    if (buf.len() == buf.capacity()) buf.reserve(PROBE_SIZE);
    BorrowedBuf spare = BorrowedBuf::uninit(buf.end_ptr(), buf.capacity() - buf.len());
    spare.set_init(initialized);
    for (;;) {
      Result<void> res = r.read_buf(spare.unfilled());
      if (res.is_ok()) break;
      if (!interrupted(res.unwrap_err_unchecked()))
        return Err(::std::move(res).unwrap_err_unchecked());
    }
    // A full buffer was grown above, so there was room to read into, and an empty pass means the
    // end of the stream.
    if (spare.len() == 0) return Ok(buf.len() - start_len);
    // If 32 bytes were initialised and 10 filled, 22 carry over, directly after the new length. A
    // full buffer gives 0, so the count never outlives a reallocation.
    initialized = spare.init_len() - spare.len();
    buf.set_len(buf.len() + spare.len());

    // True only while the original allocation is exactly full: 100 bytes read into a capacity of
    // 100 end at the probe, without growth.
    if (buf.len() == buf.capacity() && buf.capacity() == start_cap) {
      // The caller may have sized the buffer to the stream exactly: look
      // for more before growing it.
      u8 probe[PROBE_SIZE] = {};
      usize n = QUON_TRY(read_retrying(r, Slice<u8>(probe)));
      if (n == 0) return Ok(buf.len() - start_len);
      buf.extend_from_slice(Slice<const u8>::from_raw_parts(probe, n));
    }
  }
}

Result<void> default_read_exact(Read& r, Slice<u8> buf) {
  while (!buf.is_empty()) {
    usize n = QUON_TRY(read_retrying(r, buf));
    if (n == 0) return Err(Error::from_static_message(error::constants::READ_EXACT_EOF));
    buf = buf.slice_from(n);
  }
  return Ok();
}

}  // namespace quon::std::io
