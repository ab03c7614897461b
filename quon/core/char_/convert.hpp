// Conversions between characters, integers and text that report failure
// with an error value, and those errors.
//
//     Result<Char, CharTryFromError> c = char_::try_from_u32(0x1F600);   // Ok(U'😀')
//     Result<Char, ParseCharError> d = char_::from_str("ab");            // TooManyChars
//     Result<u8, TryFromCharError> b = char_::try_into_u8(U'é');          // Ok(0xE9)
#pragma once

#include "quon/core/char_/char.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"
#include "quon/core/str/iter.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::char_::convert {

// An integer that is not a scalar value (a surrogate or above 0x10FFFF).
class CharTryFromError {
 public:
  Str description() const { return "converted integer out of range for `char`"; }
  constexpr bool operator==(const CharTryFromError&) const = default;
};

// A character that does not fit the narrower integer asked for.
class TryFromCharError {
 public:
  constexpr bool operator==(const TryFromCharError&) const = default;
};

enum class CharErrorKind : u8 { EmptyString = 0, TooManyChars = 1 };

// Text that is not exactly one character.
class ParseCharError {
 public:
  explicit constexpr ParseCharError(CharErrorKind kind) : kind_(kind) {}
  constexpr CharErrorKind kind() const { return kind_; }
  Str description() const {
    return kind_ == CharErrorKind::EmptyString ? Str("cannot parse char from empty string")
                                               : Str("too many characters in string");
  }
  constexpr bool operator==(const ParseCharError&) const = default;

 private:
  CharErrorKind kind_;
};

// The character `code`; fails for surrogates and values above 0x10FFFF.
constexpr Result<Char, CharTryFromError> try_from_u32(u32 code) {
  Option<Char> c = Char::from_u32(code);
  if (c.is_none()) return Err(CharTryFromError());
  return Ok(c.unwrap_unchecked());
}

// The one character of `text`; fails when it has none or more than one.
inline Result<Char, ParseCharError> from_str(Str text) {
  str::iter::Chars chars = text.chars();
  Option<Char> first = chars.next();
  if (first.is_none()) return Err(ParseCharError(CharErrorKind::EmptyString));
  if (!chars.as_str().is_empty()) return Err(ParseCharError(CharErrorKind::TooManyChars));
  return Ok(first.unwrap_unchecked());
}

// The code of `c` as a byte; fails above 0xFF.
constexpr Result<u8, TryFromCharError> try_into_u8(Char c) {
  if (c.to_u32() > 0xFF) return Err(TryFromCharError());
  return Ok(static_cast<u8>(c.to_u32()));
}

// The code of `c` as a 16-bit unit; fails above 0xFFFF.
constexpr Result<u16, TryFromCharError> try_into_u16(Char c) {
  if (c.to_u32() > 0xFFFF) return Err(TryFromCharError());
  return Ok(static_cast<u16>(c.to_u32()));
}

}  // namespace quon::core::char_::convert

namespace quon::core::char_ {
using convert::CharErrorKind;
using convert::CharTryFromError;
using convert::from_str;
using convert::ParseCharError;
using convert::try_from_u32;
using convert::try_into_u16;
using convert::try_into_u8;
using convert::TryFromCharError;
}  // namespace quon::core::char_

namespace quon::core::fmt {
template <>
struct Display<char_::CharTryFromError> {
  static Result fmt(const char_::CharTryFromError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
template <>
struct Display<char_::TryFromCharError> {
  static Result fmt(const char_::TryFromCharError&, Formatter& f) {
    return f.pad("unicode code point out of range");
  }
};
template <>
struct Display<char_::ParseCharError> {
  static Result fmt(const char_::ParseCharError& e, Formatter& f) { return f.pad(e.description()); }
};
template <>
struct Debug<char_::CharTryFromError> {
  static Result fmt(const char_::CharTryFromError&, Formatter& f) {
    return f.debug_tuple_field1_finish("CharTryFromError", result::detail::Unit{});
  }
};
template <>
struct Debug<char_::TryFromCharError> {
  static Result fmt(const char_::TryFromCharError&, Formatter& f) {
    return f.debug_tuple_field1_finish("TryFromCharError", result::detail::Unit{});
  }
};
template <>
struct Debug<char_::CharErrorKind> {
  static Result fmt(char_::CharErrorKind k, Formatter& f) {
    return f.write_str(k == char_::CharErrorKind::EmptyString ? Str("EmptyString")
                                                              : Str("TooManyChars"));
  }
};
template <>
struct Debug<char_::ParseCharError> {
  static Result fmt(const char_::ParseCharError& e, Formatter& f) {
    return f.debug_struct_field1_finish("ParseCharError", "kind", e.kind());
  }
};
}  // namespace quon::core::fmt
