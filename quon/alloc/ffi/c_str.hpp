// `CString`: an owned NUL-terminated byte string, for handing text to C.
//
//     #include <fcntl.h>
//     CString path = CString::make("/tmp/x").unwrap();    // fails on an interior NUL
//     int fd = ::open(path.as_ptr(), O_RDONLY);
//     CStr view = path;                                   // borrowed form, see core/ffi
//     Result<String, IntoStringError> s = ::std::move(path).into_string();
//
// The block holds the bytes and one terminator, exactly: its last byte is its
// only NUL. `CString()` is the empty C string (one allocated NUL byte). A
// moved-from `CString` may only be destroyed or assigned to.
#pragma once

#include <compare>
#include <utility>

#include "quon/alloc/boxed/slice.hpp"
#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/ffi/c_str.hpp"
#include "quon/core/fmt.hpp"

namespace quon::alloc::ffi::c_str {

using core::ffi::CStr;
using core::ffi::FromBytesWithNulErrorKind;

// Input to `CString::make` held a NUL: its position and the input, returned.
class NulError {
 public:
  NulError(usize position, Vec<u8> bytes) : position_(position), bytes_(::std::move(bytes)) {}
  usize nul_position() const { return position_; }
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_vec() && { return ::std::move(bytes_); }
  Str description() const { return "nul byte found in data"; }

 private:
  usize position_;
  Vec<u8> bytes_;
};

// A vector given to `CString::from_vec_with_nul` was not a C string; the
// vector is returned.
class FromVecWithNulError {
 public:
  FromVecWithNulError(FromBytesWithNulErrorKind kind, Vec<u8> bytes)
      : error_kind_(kind), bytes_(::std::move(bytes)) {}
  FromBytesWithNulErrorKind kind() const { return error_kind_; }
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_bytes() && { return ::std::move(bytes_); }

 private:
  FromBytesWithNulErrorKind error_kind_;
  Vec<u8> bytes_;
};

class CString;

// A C string in a block of exactly its length, as `into_boxed_c_str` gives.
class BoxedCStr {
 public:
  // A copy of `s`, terminator included.
  static BoxedCStr from(CStr s) {
    return BoxedCStr(BoxedSlice<u8>::from_slice(s.to_bytes_with_nul()));
  }
  BoxedCStr clone() const { return BoxedCStr(inner_.clone()); }

  CStr as_c_str() const { return CStr::from_bytes_with_nul_unchecked(inner_.as_slice()); }
  operator CStr() const { return as_c_str(); }

 private:
  friend class CString;
  explicit BoxedCStr(BoxedSlice<u8> inner) : inner_(::std::move(inner)) {}
  BoxedSlice<u8> inner_;
};

class IntoStringError;

class CString {
 public:
  // The empty C string: one allocated NUL byte.
  CString() : CString(from(CStr())) {}
  // A copy of `bytes` with a terminator added, in a block of exactly that
  // size; `NulError` (with the copy) when `bytes` holds a NUL.
  // Panics: "called `Option::unwrap()` on a `None` value" if the length
  // plus one overflows; "capacity overflow" above 2^63 - 1 bytes.
  QUON_EXPORT static Result<CString, NulError> make(Slice<const u8> bytes);
  static Result<CString, NulError> make(Str text) { return make(text.as_bytes()); }
  // Takes over `bytes`, adding the terminator (growing by exactly one byte
  // when full); `NulError` (with `bytes`) when they hold a NUL.
  QUON_EXPORT static Result<CString, NulError> make(Vec<u8> bytes);
  // Safety: `bytes` holds no NUL.
  QUON_EXPORT static CString from_vec_unchecked(Vec<u8> bytes);
  // `bytes` whose only NUL is the last one, shrunk to fit; otherwise the error
  // with `bytes`.
  QUON_EXPORT static Result<CString, FromVecWithNulError> from_vec_with_nul(Vec<u8> bytes);
  // Safety: the only NUL of `bytes` is the last one.
  static CString from_vec_with_nul_unchecked(Vec<u8> bytes) {
    return CString(::std::move(bytes).into_boxed_slice());
  }
  // A copy of `s`, terminator included, in a block of exactly its size.
  static CString from(CStr s) { return CString(BoxedSlice<u8>::from_slice(s.to_bytes_with_nul())); }
  static CString from(BoxedCStr s) { return CString(::std::move(s.inner_)); }
  // Safety: `ptr` comes from `into_raw` (its length is found with `strlen`).
  static CString from_raw(char* ptr) {
    usize len = __builtin_strlen(ptr) + 1;
    return CString(BoxedSlice<u8>::from_raw_parts(reinterpret_cast<u8*>(ptr), len));
  }

  CString(CString&&) = default;
  CString& operator=(CString&&) = default;
  // The first byte is cleared, so a dangling `as_ptr()` reads as empty.
  ~CString() {
    if (!inner_.is_empty()) inner_.as_ptr()[0] = 0;
  }
  CString clone() const { return CString(inner_.clone()); }

  // The bytes before the terminator as a `String` over the same block (the
  // terminator stays as spare capacity); invalid UTF-8 gives the C string
  // back in an `IntoStringError`.
  QUON_EXPORT Result<String, IntoStringError> into_string() &&;
  // The block as a vector of the bytes (capacity one more, for the NUL).
  Vec<u8> into_bytes() && {
    Vec<u8> v = Vec<u8>::from(::std::move(inner_));
    v.set_len(v.len() - 1);
    return v;
  }
  Vec<u8> into_bytes_with_nul() && { return Vec<u8>::from(::std::move(inner_)); }
  BoxedCStr into_boxed_c_str() && { return BoxedCStr(::std::move(inner_)); }
  // Gives up ownership; `from_raw` takes it back.
  char* into_raw() && { return reinterpret_cast<char*>(::std::move(inner_).into_raw().as_ptr()); }

  const char* as_ptr() const { return reinterpret_cast<const char*>(inner_.as_ptr()); }
  Slice<const u8> as_bytes() const { return as_c_str().to_bytes(); }
  Slice<const u8> as_bytes_with_nul() const { return inner_.as_slice(); }
  CStr as_c_str() const { return CStr::from_bytes_with_nul_unchecked(inner_.as_slice()); }
  operator CStr() const { return as_c_str(); }

  bool operator==(const CString& other) const { return as_c_str() == other.as_c_str(); }
  ::std::strong_ordering operator<=>(const CString& other) const {
    return as_c_str() <=> other.as_c_str();
  }

 private:
  friend void clone_into(CStr source, CString& target);
  explicit CString(BoxedSlice<u8> inner) : inner_(::std::move(inner)) {}

  BoxedSlice<u8> inner_;
};

// A C string that was not UTF-8, given back with where it failed.
class IntoStringError {
 public:
  IntoStringError(CString inner, core::str::Utf8Error error)
      : inner_(::std::move(inner)), error_(error) {}
  CString into_cstring() && { return ::std::move(inner_); }
  const CString& as_cstring() const { return inner_; }
  const core::str::Utf8Error& utf8_error() const { return error_; }
  // The underlying error.
  const core::str::Utf8Error& source() const { return error_; }
  Str description() const { return "C string contained non-utf8 bytes"; }

 private:
  CString inner_;
  core::str::Utf8Error error_;
};

// A copy of `s` (`CStr::to_owned`).
inline CString to_owned(CStr s) { return CString::from(s); }
// The bytes before the terminator as text, invalid sequences replaced by
// U+FFFD; borrowed when they are valid UTF-8.
inline Cow<Str> to_string_lossy(CStr s) { return String::from_utf8_lossy(s.to_bytes()); }
// Makes `target` equal to `source`, reusing its block: overwritten and
// extended in place, then shrunk to fit. `source` may be a view of `target`.
QUON_EXPORT void clone_into(CStr source, CString& target);

}  // namespace quon::alloc::ffi::c_str

namespace quon::alloc::ffi {
using c_str::BoxedCStr;
using c_str::CString;
using c_str::FromVecWithNulError;
using c_str::IntoStringError;
using c_str::NulError;
}  // namespace quon::alloc::ffi

namespace quon {
using alloc::ffi::BoxedCStr;
using alloc::ffi::CString;
}  // namespace quon

namespace quon::core::fmt {
template <>
struct Debug<::quon::alloc::ffi::CString> {
  static Result fmt(const ::quon::alloc::ffi::CString& s, Formatter& f) {
    return Debug<ffi::CStr>::fmt(s.as_c_str(), f);
  }
};
template <>
struct Debug<::quon::alloc::ffi::BoxedCStr> {
  static Result fmt(const ::quon::alloc::ffi::BoxedCStr& s, Formatter& f) {
    return Debug<ffi::CStr>::fmt(s.as_c_str(), f);
  }
};
// NulError(1, [97, 0, 98])
template <>
struct Debug<::quon::alloc::ffi::NulError> {
  static Result fmt(const ::quon::alloc::ffi::NulError& e, Formatter& f) {
    return f.debug_tuple_field2_finish("NulError", e.nul_position(), e.as_bytes());
  }
};
template <>
struct Debug<::quon::alloc::ffi::FromVecWithNulError> {
  static Result fmt(const ::quon::alloc::ffi::FromVecWithNulError& e, Formatter& f) {
    return f.debug_struct_field2_finish("FromVecWithNulError", "error_kind", e.kind(), "bytes",
                                        e.as_bytes());
  }
};
template <>
struct Debug<::quon::alloc::ffi::IntoStringError> {
  static Result fmt(const ::quon::alloc::ffi::IntoStringError& e, Formatter& f) {
    return f.debug_struct_field2_finish("IntoStringError", "inner", e.as_cstring(), "error",
                                        e.utf8_error());
  }
};
// "nul byte found in provided data at position: {p}"
template <>
struct Display<::quon::alloc::ffi::NulError> {
  static Result fmt(const ::quon::alloc::ffi::NulError& e, Formatter& f) {
    return f.write_fmt(
        format_args("nul byte found in provided data at position: {}"_f, e.nul_position()));
  }
};
// "data provided contains an interior nul byte at pos {p}" or
// "data provided is not nul terminated"
template <>
struct Display<::quon::alloc::ffi::FromVecWithNulError> {
  static Result fmt(const ::quon::alloc::ffi::FromVecWithNulError& e, Formatter& f) {
    if (e.kind().tag() == ffi::FromBytesWithNulErrorKind::Tag::InteriorNul)
      return f.write_fmt(format_args("data provided contains an interior nul byte at pos {}"_f,
                                     e.kind().position()));
    return f.write_str("data provided is not nul terminated");
  }
};
template <>
struct Display<::quon::alloc::ffi::IntoStringError> {
  static Result fmt(const ::quon::alloc::ffi::IntoStringError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
}  // namespace quon::core::fmt
