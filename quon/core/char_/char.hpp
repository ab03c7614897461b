// `Char`: one Unicode scalar value (0 to 0x10FFFF, surrogates excluded).
//
//     Char c = U'é';                          // checked when compiled
//     Option<Char> d = Char::from_u32(0xD800);  // checked at run time: None
//
// The conversions that can fail with an error value (`try_from`,
// `from_str`, `try_into_u8`) are in char_/convert.hpp, UTF-16 decoding in
// char_/decode.hpp. Properties and case mapping follow Unicode 15.0.0; the
// case mapping iterators are in char_/case_mapping.hpp. The namespace is
// `char_` because `char` is a C++ keyword.
#pragma once

#include <compare>

#include "quon/core/primitive.hpp"
#include "quon/core/unicode/unicode_data/properties.hpp"

namespace quon::core::option {
template <class T>
class Option;
}

namespace quon::core::char_ {

class ToLowercase;
class ToUppercase;

inline constexpr u32 MAX_CODE = 0x10FFFF;
// U+FFFD, which stands in for undecodable input.
inline constexpr u32 REPLACEMENT_CODE = 0xFFFD;

constexpr bool is_scalar_value(u32 code) {
  return code <= MAX_CODE && (code < 0xD800 || code > 0xDFFF);
}

class Char {
 public:
  constexpr Char() : code_(0) {}
  // A character literal; a surrogate or an out-of-range value does not compile.
  consteval Char(char32_t literal) : code_(static_cast<u32>(literal)) {
    if (!is_scalar_value(code_)) invalid_literal();
  }
  // An ASCII character literal.
  consteval Char(char literal) : code_(static_cast<u8>(literal)) {
    if (code_ >= 0x80) invalid_literal();
  }

  // The character `code`, or `None` for a surrogate or a value above 0x10FFFF.
  // (Defined with `Option`, in option.hpp.)
  static constexpr option::Option<Char> from_u32(u32 code);
  // Safety: `code` must be a scalar value.
  static constexpr Char from_u32_unchecked(u32 code) { return Char(code, Raw{}); }

  constexpr u32 to_u32() const { return code_; }
  constexpr bool is_ascii() const { return code_ < 0x80; }

  // Unicode properties; ASCII is answered here, the rest by the tables.
  bool is_alphabetic() const {
    namespace data = unicode::unicode_data;
    return is_ascii() ? (code_ | 0x20) - 'a' < 26 : data::alphabetic::lookup(*this);
  }
  bool is_lowercase() const {
    namespace data = unicode::unicode_data;
    return is_ascii() ? code_ - 'a' < 26 : data::lowercase::lookup(*this);
  }
  bool is_uppercase() const {
    namespace data = unicode::unicode_data;
    return is_ascii() ? code_ - 'A' < 26 : data::uppercase::lookup(*this);
  }
  bool is_whitespace() const {
    namespace data = unicode::unicode_data;
    return is_ascii() ? code_ == ' ' || code_ - '\t' < 5 : data::white_space::lookup(*this);
  }
  // General category N (digits, letter numbers, other numbers), not only 0-9.
  bool is_numeric() const {
    namespace data = unicode::unicode_data;
    return is_ascii() ? code_ - '0' < 10 : data::n::lookup(*this);
  }
  // General category Cc.
  constexpr bool is_control() const { return code_ < 0x20 || code_ - 0x7F < 0x21; }

  // The full case mappings: one to three characters (U+00DF uppercases to
  // "SS"). Defined in char_/case_mapping.hpp. Without context, capital sigma
  // lowercases to U+03C3; `Str::to_lowercase` applies final sigma.
  ToLowercase to_lowercase() const;
  ToUppercase to_uppercase() const;

  // Bytes of the UTF-8 encoding: 1 below 0x80, 2 below 0x800, 3 below 0x10000, else 4.
  constexpr usize len_utf8() const {
    return code_ < 0x80 ? 1 : code_ < 0x800 ? 2 : code_ < 0x10000 ? 3 : 4;
  }

  // Writes the UTF-8 encoding into `out` (at least `len_utf8()` bytes) and
  // returns its length.
  constexpr usize encode_utf8_raw(u8* out) const {
    u32 c = code_;
    if (c < 0x80) {
      out[0] = static_cast<u8>(c);
      return 1;
    }
    if (c < 0x800) {
      out[0] = static_cast<u8>(0xC0 | (c >> 6));
      out[1] = static_cast<u8>(0x80 | (c & 0x3F));
      return 2;
    }
    if (c < 0x10000) {
      out[0] = static_cast<u8>(0xE0 | (c >> 12));
      out[1] = static_cast<u8>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<u8>(0x80 | (c & 0x3F));
      return 3;
    }
    out[0] = static_cast<u8>(0xF0 | ((c >> 18) & 7));
    out[1] = static_cast<u8>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<u8>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<u8>(0x80 | (c & 0x3F));
    return 4;
  }

  // Units of the UTF-16 encoding: 1 below 0x10000, else 2.
  constexpr usize len_utf16() const { return code_ < 0x10000 ? 1 : 2; }

  // Writes the UTF-16 encoding into `out` (at least `len_utf16()` units) and
  // returns its length.
  constexpr usize encode_utf16_raw(u16* out) const {
    if (code_ < 0x10000) {
      out[0] = static_cast<u16>(code_);
      return 1;
    }
    u32 c = code_ - 0x10000;
    out[0] = static_cast<u16>(0xD800 | (c >> 10));
    out[1] = static_cast<u16>(0xDC00 | (c & 0x3FF));
    return 2;
  }

  constexpr bool operator==(const Char&) const = default;
  constexpr auto operator<=>(const Char&) const = default;

 private:
  struct Raw {};
  constexpr Char(u32 code, Raw) : code_(code) {}
  static void invalid_literal();  // not constexpr: reaching it is the error

  u32 code_;
};

}  // namespace quon::core::char_

namespace quon {
using core::char_::Char;
}

// `Char::from_u32` returns an option; option.hpp defines it.
#include "quon/core/option.hpp"
