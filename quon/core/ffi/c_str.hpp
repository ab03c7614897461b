// `CStr`: a borrowed NUL-terminated byte string, as C interfaces take them.
//
//     #include <stdlib.h>
//     CStr name = "quon";                                  // checked when compiled
//     const u8 bytes[] = {'h', 'i', 0};
//     CStr c = CStr::from_bytes_with_nul(bytes).unwrap();  // exactly one NUL, at the end
//     CStr d = CStr::from_ptr(::getenv("HOME"));
//     Result<Str, str::Utf8Error> text = c.to_str();
//
// The view spans the bytes and the terminator: its last byte is its only NUL.
// Text operations, equality and ordering leave the terminator out.
#pragma once

#include <compare>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"
#include "quon/core/slice/ascii.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/error.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::ffi::c_str {

// Why bytes are not a C string: a NUL before the end, or none at the end.
class FromBytesWithNulErrorKind {
 public:
  enum class Tag : u8 { InteriorNul, NotNulTerminated };

  static constexpr FromBytesWithNulErrorKind interior_nul(usize position) {
    return FromBytesWithNulErrorKind(Tag::InteriorNul, position);
  }
  static constexpr FromBytesWithNulErrorKind not_nul_terminated() {
    return FromBytesWithNulErrorKind(Tag::NotNulTerminated, 0);
  }

  constexpr Tag tag() const { return tag_; }
  // Where the first NUL is; meaningful for `InteriorNul` only.
  constexpr usize position() const { return position_; }
  constexpr bool operator==(const FromBytesWithNulErrorKind&) const = default;

 private:
  constexpr FromBytesWithNulErrorKind(Tag tag, usize position) : tag_(tag), position_(position) {}
  Tag tag_;
  usize position_;
};

// The error of `CStr::from_bytes_with_nul`.
class FromBytesWithNulError {
 public:
  constexpr explicit FromBytesWithNulError(FromBytesWithNulErrorKind kind) : kind_(kind) {}
  constexpr FromBytesWithNulErrorKind kind() const { return kind_; }
  // The message without the position.
  constexpr Str description() const {
    return kind_.tag() == FromBytesWithNulErrorKind::Tag::InteriorNul
               ? Str("data provided contains an interior nul byte")
               : Str("data provided is not nul terminated");
  }
  constexpr bool operator==(const FromBytesWithNulError&) const = default;

 private:
  FromBytesWithNulErrorKind kind_;
};

// The error of `CStr::from_bytes_until_nul`: no NUL at all.
struct FromBytesUntilNulError {
  constexpr bool operator==(const FromBytesUntilNulError&) const = default;
};

class CStr {
 public:
  // The empty C string: a view of a static NUL.
  constexpr CStr() : ptr_(""), len_(1) {}
  // A string literal; an interior NUL does not compile.
  template <usize N>
  consteval CStr(const char (&literal)[N]) : ptr_(literal), len_(N) {
    for (usize i = 0; i + 1 < N; ++i)
      if (literal[i] == '\0') interior_nul_in_literal();
  }

  // `bytes` if their only NUL is the last byte.
  QUON_EXPORT static Result<CStr, FromBytesWithNulError> from_bytes_with_nul(Slice<const u8> bytes);
  // `bytes` up to and including the first NUL.
  QUON_EXPORT static Result<CStr, FromBytesUntilNulError> from_bytes_until_nul(
      Slice<const u8> bytes);
  // Safety: the only NUL of `bytes` is its last byte.
  static CStr from_bytes_with_nul_unchecked(Slice<const u8> bytes) {
    return CStr(reinterpret_cast<const char*>(bytes.as_ptr()), bytes.len());
  }
  // Safety: `ptr` points at NUL-terminated bytes that outlive the view.
  static CStr from_ptr(const char* ptr) { return CStr(ptr, __builtin_strlen(ptr) + 1); }

  constexpr const char* as_ptr() const { return ptr_; }
  // Bytes before the terminator.
  constexpr usize count_bytes() const { return len_ - 1; }
  constexpr bool is_empty() const { return len_ == 1; }
  Slice<const u8> to_bytes() const { return Slice<const u8>::from_raw_parts(bytes(), len_ - 1); }
  Slice<const u8> to_bytes_with_nul() const {
    return Slice<const u8>::from_raw_parts(bytes(), len_);
  }
  // The bytes before the terminator as text, or where they stop being UTF-8.
  QUON_EXPORT Result<Str, str::Utf8Error> to_str() const;

  // The tail from byte `i` on, terminator included.
  // Panics: i >= the length with the terminator, with
  // "index out of bounds: the len is {len} but the index is {i}".
  CStr slice_from(usize i, Location loc = {}) const {
    if (i >= len_) panicking::panic_bounds_check(i, len_, loc);
    return CStr(ptr_ + i, len_ - i);
  }

  bool operator==(const CStr& other) const {
    return len_ == other.len_ && __builtin_memcmp(ptr_, other.ptr_, len_ - 1) == 0;
  }
  // Byte-wise over the shorter length, then by length.
  ::std::strong_ordering operator<=>(const CStr& other) const {
    usize n = len_ < other.len_ ? len_ - 1 : other.len_ - 1;
    int c = __builtin_memcmp(ptr_, other.ptr_, n);
    return c != 0 ? c <=> 0 : len_ <=> other.len_;
  }

 private:
  constexpr CStr(const char* ptr, usize len) : ptr_(ptr), len_(len) {}
  const u8* bytes() const { return reinterpret_cast<const u8*>(ptr_); }
  // Not constexpr: reaching it while compiling is the error.
  static void interior_nul_in_literal();

  const char* ptr_;
  usize len_;  // the terminator included
};

}  // namespace quon::core::ffi::c_str

namespace quon::core::ffi {
using c_str::CStr;
using c_str::FromBytesUntilNulError;
using c_str::FromBytesWithNulError;
using c_str::FromBytesWithNulErrorKind;
}  // namespace quon::core::ffi

namespace quon {
using core::ffi::CStr;
}

namespace quon::core::fmt {
// The bytes before the terminator in double quotes, printable ASCII as
// itself and every other byte escaped: "a\xff\n".
template <>
struct Debug<ffi::CStr> {
  static Result fmt(ffi::CStr s, Formatter& f) {
    return f.write_fmt(format_args("\"{}\""_f, slice::escape_ascii(s.to_bytes())));
  }
};
// "InteriorNul(1)" or "NotNulTerminated".
template <>
struct Debug<ffi::FromBytesWithNulErrorKind> {
  static Result fmt(const ffi::FromBytesWithNulErrorKind& k, Formatter& f) {
    if (k.tag() == ffi::FromBytesWithNulErrorKind::Tag::InteriorNul)
      return f.debug_tuple_field1_finish("InteriorNul", k.position());
    return f.write_str("NotNulTerminated");
  }
};
template <>
struct Debug<ffi::FromBytesWithNulError> {
  static Result fmt(const ffi::FromBytesWithNulError& e, Formatter& f) {
    return f.debug_struct_field1_finish("FromBytesWithNulError", "kind", e.kind());
  }
};
template <>
struct Debug<ffi::FromBytesUntilNulError> {
  static Result fmt(const ffi::FromBytesUntilNulError&, Formatter& f) {
    return f.debug_tuple_field1_finish("FromBytesUntilNulError", result::detail::Unit{});
  }
};
// "data provided contains an interior nul byte at byte pos {p}" or
// "data provided is not nul terminated".
template <>
struct Display<ffi::FromBytesWithNulError> {
  static Result fmt(const ffi::FromBytesWithNulError& e, Formatter& f) {
    QUON_TRY(f.write_str(e.description()));
    if (e.kind().tag() == ffi::FromBytesWithNulErrorKind::Tag::InteriorNul)
      return f.write_fmt(format_args(" at byte pos {}"_f, e.kind().position()));
    return Ok();
  }
};
template <>
struct Display<ffi::FromBytesUntilNulError> {
  static Result fmt(const ffi::FromBytesUntilNulError&, Formatter& f) {
    return f.pad("data provided does not contain a nul");
  }
};
}  // namespace quon::core::fmt
