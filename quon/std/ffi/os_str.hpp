// Operating-system strings: byte strings with no encoding requirement, as
// file names, arguments and environment variables are on this platform.
// `OsStr` borrows the bytes, `OsString` owns them, `BoxedOsStr` owns them
// with no spare capacity.
//
//     OsString name = OsString::from("report");
//     name.push(OsStr(".txt"));
//     Option<Str> text = name.as_os_str().to_str();     // Some("report.txt")
//     print("{} {:?}"_f, name, name);                    // report.txt "report.txt"
//
// Display shows the bytes as text with U+FFFD for invalid sequences; Debug
// quotes and escapes them, writing invalid bytes as "\xFF".
#pragma once

#include <compare>
#include <utility>

#include "quon/alloc/borrow.hpp"
#include "quon/alloc/boxed/slice.hpp"
#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/hash/hash.hpp"
#include "quon/core/str/lossy.hpp"
#include "quon/std/sys/unix/os_str.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::ffi::os_str {

class OsString;

// A borrowed OS string.
class OsStr {
 public:
  constexpr OsStr() = default;
  // Text is an OS string as it stands.
  OsStr(Str text) : inner_(sys::unix::os_str::Slice::from_str(text)) {}
  // Any bytes are an OS string.
  static constexpr OsStr from_bytes(Slice<const u8> bytes) {
    return OsStr(sys::unix::os_str::Slice::from_u8_slice(bytes));
  }
  static constexpr OsStr from_inner(sys::unix::os_str::Slice inner) { return OsStr(inner); }

  constexpr Slice<const u8> as_bytes() const { return inner_.as_bytes(); }
  constexpr const sys::unix::os_str::Slice& as_inner() const { return inner_; }
  constexpr usize len() const { return inner_.as_bytes().len(); }
  constexpr bool is_empty() const { return len() == 0; }

  // The text, when the bytes are valid UTF-8.
  Option<Str> to_str() const { return inner_.to_str(); }
  // The text with U+FFFD for each invalid sequence; borrowed when valid.
  Cow<Str> to_string_lossy() const { return inner_.to_string_lossy(); }
  // A copy with exactly the length as capacity.
  inline OsString to_os_string() const;
  // Makes `target` equal to this, reusing its buffer.
  inline void clone_into(OsString& target) const;
  // New strings with the ASCII letters mapped; other bytes are unchanged.
  inline OsString to_ascii_lowercase() const;
  inline OsString to_ascii_uppercase() const;

  bool operator==(const OsStr& other) const { return as_bytes() == other.as_bytes(); }
  bool operator==(Str other) const { return as_bytes() == other.as_bytes(); }
  // Byte-wise order.
  ::std::strong_ordering operator<=>(const OsStr& other) const {
    usize n = len() < other.len() ? len() : other.len();
    int c = n == 0 ? 0 : __builtin_memcmp(as_bytes().as_ptr(), other.as_bytes().as_ptr(), n);
    return c != 0 ? c <=> 0 : len() <=> other.len();
  }

 private:
  constexpr explicit OsStr(sys::unix::os_str::Slice inner) : inner_(inner) {}

  sys::unix::os_str::Slice inner_;
};

// An owned OS string of exactly its length, with no room to grow.
class BoxedOsStr {
 public:
  // The empty one; allocates nothing.
  BoxedOsStr() : bytes_(sys::unix::os_str::Slice::empty_box()) {}
  // A copy of `s` in a block of exactly its length.
  static BoxedOsStr from(OsStr s) { return BoxedOsStr(BoxedSlice<u8>::from_slice(s.as_bytes())); }
  static BoxedOsStr from_boxed_bytes(BoxedSlice<u8> bytes) {
    return BoxedOsStr(::std::move(bytes));
  }

  BoxedOsStr clone() const { return BoxedOsStr(bytes_.clone()); }

  OsStr as_os_str() const { return OsStr::from_bytes(bytes_.as_slice()); }
  operator OsStr() const { return as_os_str(); }
  usize len() const { return bytes_.len(); }
  bool is_empty() const { return bytes_.is_empty(); }
  // Takes over the block: an `OsString` whose capacity is its length.
  inline OsString into_os_string() &&;
  BoxedSlice<u8> into_boxed_bytes() && { return ::std::move(bytes_); }

  bool operator==(const BoxedOsStr& other) const { return as_os_str() == other.as_os_str(); }
  bool operator==(OsStr other) const { return as_os_str() == other; }

 private:
  explicit BoxedOsStr(BoxedSlice<u8> bytes) : bytes_(::std::move(bytes)) {}

  BoxedSlice<u8> bytes_;
};

// An owned, growable OS string. Moves, never copies; `clone()` copies.
class OsString {
 public:
  OsString() = default;
  static OsString with_capacity(usize capacity) {
    return OsString(sys::unix::os_str::Buf::with_capacity(capacity));
  }
  // A copy of `s` with exactly its length as capacity.
  static OsString from(OsStr s) { return OsString(s.as_inner().to_owned()); }
  static OsString from(Str text) { return from(OsStr(text)); }
  // Takes over the buffer of `text`.
  static OsString from(String text) {
    return OsString(sys::unix::os_str::Buf::from_string(::std::move(text)));
  }
  static OsString from_vec(Vec<u8> bytes) {
    return OsString(sys::unix::os_str::Buf::from_vec(::std::move(bytes)));
  }
  static OsString from_inner(sys::unix::os_str::Buf inner) { return OsString(::std::move(inner)); }

  OsString clone() const { return OsString(inner_.clone()); }
  void clone_from(const OsString& source) { source.as_os_str().clone_into(*this); }

  OsStr as_os_str() const { return OsStr::from_inner(inner_.as_slice()); }
  operator OsStr() const { return as_os_str(); }
  Slice<const u8> as_bytes() const { return as_os_str().as_bytes(); }
  usize len() const { return as_os_str().len(); }
  bool is_empty() const { return as_os_str().is_empty(); }
  usize capacity() const { return inner_.capacity(); }
  sys::unix::os_str::Buf& as_inner_mut() { return inner_; }

  // A `String` when the bytes are valid UTF-8; otherwise this string back,
  // unchanged.
  Result<String, OsString> into_string() && {
    auto r = ::std::move(inner_).into_string();
    if (r.is_err()) return Err(OsString(::std::move(r).unwrap_err_unchecked()));
    return Ok(::std::move(r).unwrap_unchecked());
  }
  // Appends `s`, which may be a view of this string.
  void push(OsStr s) { inner_.push_slice(s.as_inner()); }
  // The bytes in a block of exactly their length.
  BoxedOsStr into_boxed_os_str() && {
    return BoxedOsStr::from_boxed_bytes(::std::move(inner_).into_box());
  }
  Vec<u8> into_vec() && { return ::std::move(inner_).into_vec(); }

  void clear() { inner_.clear(); }
  void reserve(usize additional) { inner_.reserve(additional); }
  void reserve_exact(usize additional) { inner_.reserve_exact(additional); }
  Result<void, ::quon::alloc::collections::TryReserveError> try_reserve(usize additional) {
    return inner_.try_reserve(additional);
  }
  Result<void, ::quon::alloc::collections::TryReserveError> try_reserve_exact(usize additional) {
    return inner_.try_reserve_exact(additional);
  }
  void shrink_to_fit() { inner_.shrink_to_fit(); }

  bool operator==(const OsString& other) const { return as_os_str() == other.as_os_str(); }
  bool operator==(OsStr other) const { return as_os_str() == other; }
  bool operator==(Str other) const { return as_os_str() == other; }
  ::std::strong_ordering operator<=>(const OsString& other) const {
    return as_os_str() <=> other.as_os_str();
  }

 private:
  explicit OsString(sys::unix::os_str::Buf inner) : inner_(::std::move(inner)) {}

  sys::unix::os_str::Buf inner_;
};

inline OsString OsStr::to_os_string() const { return OsString::from(*this); }
inline void OsStr::clone_into(OsString& target) const { inner_.clone_into(target.as_inner_mut()); }
inline OsString OsStr::to_ascii_lowercase() const {
  return OsString::from_inner(inner_.to_ascii_lowercase());
}
inline OsString OsStr::to_ascii_uppercase() const {
  return OsString::from_inner(inner_.to_ascii_uppercase());
}
inline OsString BoxedOsStr::into_os_string() && {
  return OsString::from_inner(sys::unix::os_str::Buf::from_box(::std::move(bytes_)));
}

// `OsString` as a text sink: writes append the bytes and never fail.
class OsStringWrite final : public core::fmt::Write {
 public:
  explicit OsStringWrite(OsString& s) : s_(&s) {}
  core::fmt::Result write_str(Str text) override {
    s_->push(OsStr(text));
    return Ok();
  }

 private:
  OsString* s_;
};

}  // namespace quon::std::ffi::os_str

namespace quon::std::ffi {
using os_str::BoxedOsStr;
using os_str::OsStr;
using os_str::OsString;
}  // namespace quon::std::ffi

namespace quon::alloc::borrow {
template <>
struct ToOwned<::quon::std::ffi::OsStr> {
  using Owned = ::quon::std::ffi::OsString;
  static Owned to_owned(::quon::std::ffi::OsStr s) { return s.to_os_string(); }
  static ::quon::std::ffi::OsStr borrow(const Owned& s) { return s.as_os_str(); }
};
}  // namespace quon::alloc::borrow

namespace quon::core::fmt {
template <>
struct WriteAdapter<::quon::std::ffi::OsString> {
  using Type = ::quon::std::ffi::os_str::OsStringWrite;
};

// Lossy text: U+FFFD for each invalid sequence.
template <>
struct Display<::quon::std::ffi::OsStr> {
  static Result fmt(::quon::std::ffi::OsStr s, Formatter& f) { return s.as_inner().display(f); }
};
template <>
struct Display<::quon::std::ffi::OsString> {
  static Result fmt(const ::quon::std::ffi::OsString& s, Formatter& f) {
    return s.as_os_str().as_inner().display(f);
  }
};
template <>
struct Display<::quon::std::ffi::BoxedOsStr> {
  static Result fmt(const ::quon::std::ffi::BoxedOsStr& s, Formatter& f) {
    return s.as_os_str().as_inner().display(f);
  }
};

// Quoted and escaped, invalid bytes as "\xFF".
template <>
struct Debug<::quon::std::ffi::OsStr> {
  static Result fmt(::quon::std::ffi::OsStr s, Formatter& f) {
    return str::lossy::debug_fmt(s.as_bytes(), f);
  }
};
template <>
struct Debug<::quon::std::ffi::OsString> {
  static Result fmt(const ::quon::std::ffi::OsString& s, Formatter& f) {
    return str::lossy::debug_fmt(s.as_bytes(), f);
  }
};
template <>
struct Debug<::quon::std::ffi::BoxedOsStr> {
  static Result fmt(const ::quon::std::ffi::BoxedOsStr& s, Formatter& f) {
    return str::lossy::debug_fmt(s.as_os_str().as_bytes(), f);
  }
};
}  // namespace quon::core::fmt

namespace quon::core::hash {
// As their bytes, so that an `OsStr` finds an `OsString` key.
template <>
struct Hash<::quon::std::ffi::OsStr> {
  template <class H>
  static void hash(::quon::std::ffi::OsStr s, H& state) {
    hash_slice(s.as_bytes(), state);
  }
};
template <>
struct Hash<::quon::std::ffi::OsString> {
  template <class H>
  static void hash(const ::quon::std::ffi::OsString& s, H& state) {
    hash_slice(s.as_bytes(), state);
  }
};
template <>
inline constexpr bool is_equivalent<::quon::std::ffi::OsStr, ::quon::std::ffi::OsString> = true;
}  // namespace quon::core::hash

#pragma pop_macro("unix")
