/*
 * Checks raw bytes by finding their first NUL; the views returned borrow the input.
 */
#include "quon/core/ffi/c_str.hpp"

#include "quon/core/slice/memchr.hpp"
#include "quon/core/str/converts.hpp"

namespace quon::core::ffi::c_str {

namespace {
Option<usize> find_nul(Slice<const u8> bytes) { return slice::memchr::memchr(0, bytes); }
}  // namespace

Result<CStr, FromBytesWithNulError> CStr::from_bytes_with_nul(Slice<const u8> bytes) {
  Option<usize> nul = find_nul(bytes);
  if (nul.is_none())
    return Err(FromBytesWithNulError(FromBytesWithNulErrorKind::not_nul_terminated()));
  usize position = nul.unwrap_unchecked();
  // The first NUL must be the last byte: {'a', 0, 'b', 0} gives position 1, and 1 + 1 != 4, so the
  // error is interior_nul(1).
  if (position + 1 != bytes.len())
    return Err(FromBytesWithNulError(FromBytesWithNulErrorKind::interior_nul(position)));
  return Ok(from_bytes_with_nul_unchecked(bytes));
}

Result<CStr, FromBytesUntilNulError> CStr::from_bytes_until_nul(Slice<const u8> bytes) {
  Option<usize> nul = find_nul(bytes);
  if (nul.is_none()) return Err(FromBytesUntilNulError{});
  // The + 1 keeps the terminator in the view; bytes after it are ignored.
  return Ok(from_bytes_with_nul_unchecked(bytes.slice_to(nul.unwrap_unchecked() + 1)));
}

Result<Str, str::Utf8Error> CStr::to_str() const { return str::from_utf8(to_bytes()); }

}  // namespace quon::core::ffi::c_str
