/*
 * Builds C strings from bytes, turns them back into text and copies one over another. The checked
 * constructors search for the first NUL, then hand the vector to an unchecked one that boxes it;
 * on failure the bytes travel back inside the error.
 */
#include "quon/alloc/ffi/c_str.hpp"

#include <limits>

#include "quon/core/option.hpp"
#include "quon/core/slice/memchr.hpp"

namespace quon::alloc::ffi::c_str {

namespace {
Option<usize> find_nul(Slice<const u8> bytes) { return core::slice::memchr::memchr(0, bytes); }
}  // namespace

Result<CString, NulError> CString::make(Slice<const u8> bytes) {
  // At this length the `+ 1` below would wrap to a capacity of 0.
  if (bytes.len() == ::std::numeric_limits<usize>::max()) core::option::unwrap_failed(Location{});
  // Room for the terminator is taken now, so adding it later needs no second allocation.
  Vec<u8> copy = Vec<u8>::with_capacity(bytes.len() + 1);
  copy.extend_from_slice(bytes);
  return make(::std::move(copy));
}

Result<CString, NulError> CString::make(Vec<u8> bytes) {
  Option<usize> nul = find_nul(bytes.as_slice());
  if (nul.is_some()) return Err(NulError(nul.unwrap_unchecked(), ::std::move(bytes)));
  return Ok(from_vec_unchecked(::std::move(bytes)));
}

CString CString::from_vec_unchecked(Vec<u8> bytes) {
  // A plain push on a full vector could grow it by more than the one byte needed.
  bytes.reserve_exact(1);
  bytes.push(0);
  return CString(::std::move(bytes).into_boxed_slice());
}

Result<CString, FromVecWithNulError> CString::from_vec_with_nul(Vec<u8> bytes) {
  Option<usize> nul = find_nul(bytes.as_slice());
  if (nul.is_none())
    return Err(
        FromVecWithNulError(FromBytesWithNulErrorKind::not_nul_terminated(), ::std::move(bytes)));
  usize position = nul.unwrap_unchecked();
  // The first NUL must be the last byte: "ab\0" gives 2 + 1 == 3 and passes, while "a\0b\0" gives
  // 1 + 1 != 4 and reports position 1.
  if (position + 1 != bytes.len())
    return Err(
        FromVecWithNulError(FromBytesWithNulErrorKind::interior_nul(position), ::std::move(bytes)));
  return Ok(from_vec_with_nul_unchecked(::std::move(bytes)));
}

Result<String, IntoStringError> CString::into_string() && {
  Result<String, string::FromUtf8Error> text = String::from_utf8(::std::move(*this).into_bytes());
  if (text.is_ok()) return Ok(::std::move(text).unwrap_unchecked());
  string::FromUtf8Error e = ::std::move(text).unwrap_err_unchecked();
  core::str::Utf8Error error = e.utf8_error();
  // These bytes came from a C string without its terminator, so they hold no NUL and the unchecked
  // call is allowed.
  return Err(IntoStringError(from_vec_unchecked(::std::move(e).into_bytes()), error));
}

void clone_into(CStr source, CString& target) {
  Vec<u8> block = Vec<u8>::from(::std::move(target.inner_));
  Slice<const u8> bytes = source.to_bytes_with_nul();
  usize common = block.len() < bytes.len() ? block.len() : bytes.len();
  block.truncate(common);
  // A view of the target overlaps the prefix.
  __builtin_memmove(block.as_ptr(), bytes.as_ptr(), common);
  // A view of the target is no longer than the block, so this tail is then empty and the vector
  // does not grow under `source`.
  block.extend_from_slice(bytes.slice_from(common));
  target.inner_ = ::std::move(block).into_boxed_slice();
}

}  // namespace quon::alloc::ffi::c_str
