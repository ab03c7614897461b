// WTF-8: UTF-8 extended to hold unpaired surrogates, for platforms whose
// strings are potentially ill-formed UTF-16. Nothing on this platform needs
// it (OS strings are plain bytes); it is offered for programs that do.
//
//     const u16 units[] = {'a', 0xD800};
//     Wtf8Buf w = Wtf8Buf::from_wide(Slice<const u16>(units));
//     format("{} {:?}"_f, w.as_slice(), w.as_slice());   // a\uFFFD "a\u{d800}"
//
// A surrogate is stored as its three-byte generalised UTF-8 form (ED A0..BF
// xx). Pushing a low surrogate right after a high one joins the pair into
// the supplementary character, so the text stays well-formed WTF-8.
#pragma once

#include <utility>

#include "quon/alloc/borrow.hpp"
#include "quon/alloc/string.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::std::sys_common::wtf8 {

// A Unicode code point: 0 to 0x10FFFF, surrogates included.
class CodePoint {
 public:
  // `None` above 0x10FFFF.
  static constexpr Option<CodePoint> from_u32(u32 value) {
    if (value > core::char_::MAX_CODE) return None;
    return Some(CodePoint(value));
  }
  // Safety: `value` <= 0x10FFFF.
  static constexpr CodePoint from_u32_unchecked(u32 value) { return CodePoint(value); }
  static constexpr CodePoint from_char(Char c) { return CodePoint(c.to_u32()); }

  constexpr u32 to_u32() const { return value_; }
  // The character, or `None` for a surrogate.
  constexpr Option<Char> to_char() const { return Char::from_u32(value_); }
  // The character, or U+FFFD for a surrogate.
  constexpr Char to_char_lossy() const {
    return to_char().unwrap_or(Char::from_u32_unchecked(core::char_::REPLACEMENT_CODE));
  }
  constexpr bool operator==(const CodePoint&) const = default;

 private:
  constexpr explicit CodePoint(u32 value) : value_(value) {}
  u32 value_;
};

// A borrowed WTF-8 string.
class Wtf8 {
 public:
  constexpr Wtf8() = default;
  Wtf8(Str text) : bytes_(text.as_bytes()) {}
  // Safety: `bytes` must be well-formed WTF-8.
  static constexpr Wtf8 from_bytes_unchecked(Slice<const u8> bytes) { return Wtf8(bytes); }

  constexpr Slice<const u8> as_bytes() const { return bytes_; }
  constexpr usize len() const { return bytes_.len(); }
  constexpr bool is_empty() const { return bytes_.is_empty(); }

  // The text, or `None` if it holds a surrogate.
  Option<Str> to_str() const {
    if (next_surrogate(0).is_some()) return None;
    return Some(Str::from_utf8_unchecked(bytes_.as_ptr(), bytes_.len()));
  }
  // The text with U+FFFD for each surrogate; borrowed when there is none.
  QUON_EXPORT Cow<Str> to_string_lossy() const;

  // True at the end and before any byte that starts a code point.
  constexpr bool is_code_point_boundary(usize index) const {
    if (index == bytes_.len()) return true;
    return index < bytes_.len() && static_cast<i8>(bytes_.as_ptr()[index]) >= -0x40;
  }
  // Bytes [begin, end). Panics: begin > end ("assertion failed: begin <=
  // end"), or an index that is not a code point boundary.
  Wtf8 slice(usize begin, usize end, Location loc = {}) const;

  // The byte offset and value of the first surrogate at or after `pos`.
  struct Surrogate {
    usize offset;
    u16 code;
  };
  QUON_EXPORT Option<Surrogate> next_surrogate(usize pos) const;

  bool operator==(const Wtf8& other) const { return bytes_ == other.bytes_; }

 private:
  constexpr explicit Wtf8(Slice<const u8> bytes) : bytes_(bytes) {}

  Slice<const u8> bytes_;
};

// The slicing panic of `Wtf8::slice`.
[[noreturn]] QUON_EXPORT void slice_error_fail(Wtf8 text, usize begin, usize end, Location loc);

inline Wtf8 Wtf8::slice(usize begin, usize end, Location loc) const {
  if (!(begin <= end && is_code_point_boundary(begin) && is_code_point_boundary(end)))
    slice_error_fail(*this, begin, end, loc);
  return Wtf8(bytes_.slice(begin, end));
}

// An owned, growable WTF-8 string.
class Wtf8Buf {
 public:
  Wtf8Buf() = default;
  static Wtf8Buf with_capacity(usize capacity) { return Wtf8Buf(Vec<u8>::with_capacity(capacity)); }
  static Wtf8Buf from_str(Str text) { return Wtf8Buf(Vec<u8>::from(text)); }
  // Takes over the buffer of `text`.
  static Wtf8Buf from_string(String text) { return Wtf8Buf(::std::move(text).into_bytes()); }
  // UTF-16 that may hold unpaired surrogates; pairs become characters.
  QUON_EXPORT static Wtf8Buf from_wide(Slice<const u16> units);

  Wtf8 as_slice() const { return Wtf8::from_bytes_unchecked(bytes_.as_slice()); }
  operator Wtf8() const { return as_slice(); }
  usize len() const { return bytes_.len(); }
  usize capacity() const { return bytes_.capacity(); }

  void push_str(Str text) { bytes_.extend_from_slice(text.as_bytes()); }
  void push_char(Char c) { push_code_point_unchecked(CodePoint::from_char(c)); }
  // Appends `c`; a low surrogate after a high one joins it into a character.
  QUON_EXPORT void push(CodePoint c);
  // Appends `other`, joining a surrogate pair split between the two.
  QUON_EXPORT void push_wtf8(Wtf8 other);
  // Appends the generalised UTF-8 encoding of `c`, surrogates included,
  // without joining pairs. Safety: the caller keeps the text well-formed
  // (no high surrogate directly followed by a low one).
  QUON_EXPORT void push_code_point_unchecked(CodePoint c);

  // A `String` when there is no surrogate; otherwise this buffer back.
  Result<String, Wtf8Buf> into_string() && {
    if (as_slice().next_surrogate(0).is_some()) return Err(::std::move(*this));
    return Ok(String::from_utf8_unchecked(::std::move(bytes_)));
  }
  // The text with U+FFFD for each surrogate, in this buffer.
  QUON_EXPORT String into_string_lossy() &&;

 private:
  explicit Wtf8Buf(Vec<u8> bytes) : bytes_(::std::move(bytes)) {}

  Vec<u8> bytes_;
};

// Writes `text` with U+FFFD for each surrogate; with no surrogate it is
// padded like any text.
QUON_EXPORT core::fmt::Result display_fmt(Wtf8 text, core::fmt::Formatter& f);
// Writes `text` quoted and escaped like text Debug, surrogates as "\u{d800}".
QUON_EXPORT core::fmt::Result debug_fmt(Wtf8 text, core::fmt::Formatter& f);

}  // namespace quon::std::sys_common::wtf8

namespace quon::core::fmt {
template <>
struct Display<::quon::std::sys_common::wtf8::Wtf8> {
  static Result fmt(::quon::std::sys_common::wtf8::Wtf8 s, Formatter& f) {
    return ::quon::std::sys_common::wtf8::display_fmt(s, f);
  }
};
template <>
struct Debug<::quon::std::sys_common::wtf8::Wtf8> {
  static Result fmt(::quon::std::sys_common::wtf8::Wtf8 s, Formatter& f) {
    return ::quon::std::sys_common::wtf8::debug_fmt(s, f);
  }
};
template <>
struct Display<::quon::std::sys_common::wtf8::Wtf8Buf> {
  static Result fmt(const ::quon::std::sys_common::wtf8::Wtf8Buf& s, Formatter& f) {
    return ::quon::std::sys_common::wtf8::display_fmt(s.as_slice(), f);
  }
};
template <>
struct Debug<::quon::std::sys_common::wtf8::Wtf8Buf> {
  static Result fmt(const ::quon::std::sys_common::wtf8::Wtf8Buf& s, Formatter& f) {
    return ::quon::std::sys_common::wtf8::debug_fmt(s.as_slice(), f);
  }
};
}  // namespace quon::core::fmt
