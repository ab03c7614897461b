/*
 * Fallback bodies for the virtual methods of `Write`, all reaching the stream through its own
 * virtual calls. Formatted text passes from the formatting engine to `Adapter`, which hands each
 * piece to `write_all`, so a stream that overrides `write_all` is used there too. When one of
 * these fails part way, the bytes already accepted stay written and their number is not reported.
 */
#include "quon/std/io/write.hpp"

#include "quon/core/panicking.hpp"

namespace quon::std::io {

namespace cst = error::constants;

void invalid_write_count(usize n, usize len) {
  core::panicking::panic_fmt(format_args("a writer reported writing {} bytes of {}"_f, n, len),
                             Location{});
}

Result<usize> default_write_vectored(Write& w, Slice<const IoSlice> bufs) {
  // Empty slices are skipped because a `write` of nothing may return 0, which
  // `default_write_all_vectored` would take for a stream that accepts no more.
  for (const IoSlice& b : bufs)
    if (!b.is_empty()) return w.write(b.as_slice());
  return w.write(Slice<const u8>());
}

Result<void> default_write_all(Write& w, Slice<const u8> buf) {
  while (!buf.is_empty()) {
    Result<usize> r = w.write(buf);
    if (r.is_err()) {
      if (r.unwrap_err_unchecked().kind() == ErrorKind::Interrupted) continue;
      return Err(::std::move(r).unwrap_err_unchecked());
    }
    // The count is checked before it cuts the buffer: of 10 bytes, a return of 4 leaves 6 to
    // write, while 11 panics.
    usize n = checked_write_count(r.unwrap_unchecked(), buf.len());
    if (n == 0) return Err(Error::from_static_message(cst::WRITE_ALL_EOF));
    buf = buf.slice_from(n);
  }
  return Ok();
}

Result<void> default_write_all_vectored(Write& w, Slice<IoSlice> bufs) {
  // Advancing by 0 drops leading empty slices, so a list without any bytes skips the loop instead
  // of failing on a count of 0.
  IoSlice::advance_slices(bufs, 0);
  while (!bufs.is_empty()) {
    Result<usize> r = w.write_vectored(bufs);
    if (r.is_err()) {
      if (r.unwrap_err_unchecked().kind() == ErrorKind::Interrupted) continue;
      return Err(::std::move(r).unwrap_err_unchecked());
    }
    usize n = r.unwrap_unchecked();
    if (n == 0) return Err(Error::from_static_message(cst::WRITE_ALL_EOF));
    IoSlice::advance_slices(bufs, n);
  }
  return Ok();
}

namespace {
// The text sink `write_fmt` formats into: it keeps the first I/O error, which
// the formatting engine itself cannot carry.
class Adapter final : public core::fmt::Write {
 public:
  explicit Adapter(io::Write& inner) : inner_(&inner) {}

  core::fmt::Result write_str(Str text) override {
    Result<void> r = inner_->write_all(text.as_bytes());
    if (r.is_ok()) return Ok();
    error = Some(::std::move(r).unwrap_err_unchecked());
    return Err(core::fmt::Error{});
  }

  Option<Error> error;

 private:
  io::Write* inner_;
};
}  // namespace

Result<void> default_write_fmt(Write& w, const core::fmt::Arguments& args) {
  Adapter adapter(w);
  if (core::fmt::write(adapter, args).is_ok()) return Ok();
  if (adapter.error.is_some()) return Err(::std::move(adapter.error).unwrap_unchecked());
  return Err(Error::from_static_message(cst::FORMATTER_ERROR));
}

}  // namespace quon::std::io
