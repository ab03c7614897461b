// The platform form of OS strings: plain bytes with no terminator and no
// encoding requirement. `Slice` borrows them, `Buf` owns them.
//
//     os_str::Buf path = os_str::Buf::from_string(String::from("/tmp"));
//     path.push_slice(os_str::Slice::from_str("/x"));
//     Option<Str> text = path.as_slice().to_str();    // Some("/tmp/x")
//
// Programs use the portable names in std/ffi/os_str.hpp (`OsStr`, `OsString`).
#pragma once

#include <utility>

#include "quon/alloc/borrow.hpp"
#include "quon/alloc/boxed/slice.hpp"
#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/converts.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::os_str {

using Bytes = core::slice::Slice<const u8>;

class Buf;

// Borrowed OS string bytes.
class Slice {
 public:
  constexpr Slice() = default;
  static constexpr Slice from_u8_slice(Bytes bytes) { return Slice(bytes); }
  static Slice from_str(Str text) { return Slice(text.as_bytes()); }

  constexpr Bytes as_bytes() const { return inner_; }

  // The bytes as text when they are valid UTF-8.
  Option<Str> to_str() const {
    auto text = core::str::from_utf8(inner_);
    if (text.is_err()) return None;
    return Some(text.unwrap_unchecked());
  }
  // The bytes as text, each invalid sequence replaced by U+FFFD; borrowed
  // when they are valid.
  Cow<Str> to_string_lossy() const { return String::from_utf8_lossy(inner_); }
  // A copy with exactly the length as capacity.
  inline Buf to_owned() const;
  // Makes `target` equal to these bytes, reusing its buffer.
  QUON_EXPORT void clone_into(Buf& target) const;
  // An empty boxed OS string; allocates nothing.
  static BoxedSlice<u8> empty_box() { return BoxedSlice<u8>(); }

  // Copies with 'A'..'Z' mapped to 'a'..'z' (and the reverse); other bytes
  // are unchanged.
  QUON_EXPORT Buf to_ascii_lowercase() const;
  QUON_EXPORT Buf to_ascii_uppercase() const;

  // Lossy text (Display of OS strings): U+FFFD for each invalid sequence;
  // the options apply to the last valid run only, or to "" when empty.
  QUON_EXPORT core::fmt::Result display(core::fmt::Formatter& f) const;

 private:
  constexpr explicit Slice(Bytes bytes) : inner_(bytes) {}

  Bytes inner_;
};

// Owned, growable OS string bytes.
class Buf {
 public:
  Buf() = default;
  static Buf with_capacity(usize capacity) { return Buf(Vec<u8>::with_capacity(capacity)); }
  // Takes over the buffer of `text`.
  static Buf from_string(String text) { return Buf(::std::move(text).into_bytes()); }
  static Buf from_vec(Vec<u8> bytes) { return Buf(::std::move(bytes)); }
  // Takes over a boxed OS string: capacity = length.
  static Buf from_box(BoxedSlice<u8> boxed) { return Buf(Vec<u8>::from(::std::move(boxed))); }

  Buf clone() const { return Buf(inner_.clone()); }

  Slice as_slice() const { return Slice::from_u8_slice(inner_.as_slice()); }
  usize capacity() const { return inner_.capacity(); }

  // The bytes as a `String` when they are valid UTF-8; otherwise this
  // buffer back, unchanged.
  Result<String, Buf> into_string() && {
    if (core::str::from_utf8(inner_.as_slice()).is_err()) return Err(::std::move(*this));
    return Ok(String::from_utf8_unchecked(::std::move(inner_)));
  }
  // Appends the bytes of `s`, which may lie in this buffer.
  void push_slice(Slice s) { inner_.extend_from_slice(s.as_bytes()); }
  // The bytes in a block of exactly their length.
  BoxedSlice<u8> into_box() && { return ::std::move(inner_).into_boxed_slice(); }
  Vec<u8> into_vec() && { return ::std::move(inner_); }
  // Safety: none needed; OS strings allow any bytes.
  Vec<u8>& as_mut_vec() { return inner_; }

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

 private:
  explicit Buf(Vec<u8> bytes) : inner_(::std::move(bytes)) {}

  Vec<u8> inner_;
};

inline Buf Slice::to_owned() const { return Buf::from_vec(Vec<u8>::from_slice(inner_)); }

}  // namespace quon::std::sys::unix::os_str

#pragma pop_macro("unix")
