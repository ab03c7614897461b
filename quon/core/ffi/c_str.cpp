#include "quon/core/ffi/c_str.hpp"

#include "quon/core/str/converts.hpp"

namespace quon::core::ffi::c_str {

namespace {
const u8* find_nul(Slice<const u8> bytes) {
  return static_cast<const u8*>(__builtin_memchr(bytes.as_ptr(), 0, bytes.len()));
}
}  // namespace

Result<CStr, FromBytesWithNulError> CStr::from_bytes_with_nul(Slice<const u8> bytes) {
  const u8* nul = find_nul(bytes);
  if (nul == nullptr)
    return Err(FromBytesWithNulError(FromBytesWithNulErrorKind::not_nul_terminated()));
  usize position = static_cast<usize>(nul - bytes.as_ptr());
  if (position + 1 != bytes.len())
    return Err(FromBytesWithNulError(FromBytesWithNulErrorKind::interior_nul(position)));
  return Ok(from_bytes_with_nul_unchecked(bytes));
}

Result<CStr, FromBytesUntilNulError> CStr::from_bytes_until_nul(Slice<const u8> bytes) {
  const u8* nul = find_nul(bytes);
  if (nul == nullptr) return Err(FromBytesUntilNulError{});
  return Ok(
      from_bytes_with_nul_unchecked(bytes.slice_to(static_cast<usize>(nul - bytes.as_ptr()) + 1)));
}

Result<Str, str::Utf8Error> CStr::to_str() const { return str::from_utf8(to_bytes()); }

}  // namespace quon::core::ffi::c_str
