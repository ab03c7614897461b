// Decoding UTF-16 into characters.
//
//     const u16 units[] = {0xD83D, 0xDE00, 0xDC00};
//     char_::DecodeUtf16 it = char_::decode_utf16(Slice<const u16>(units));
//     auto a = it.next();   // Some(Ok(U'😀'))
//     auto b = it.next();   // Some(Err(..)): the lone low surrogate 0xDC00
//     auto c = it.next();   // None
#pragma once

#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::char_::decode {

// A surrogate with no partner: a low one first, or a high one not followed
// by a low one.
class DecodeUtf16Error {
 public:
  explicit constexpr DecodeUtf16Error(u16 code) : code_(code) {}
  // The surrogate, 0xD800 to 0xDFFF.
  constexpr u16 unpaired_surrogate() const { return code_; }
  Str description() const { return "unpaired surrogate found"; }
  constexpr bool operator==(const DecodeUtf16Error&) const = default;

 private:
  u16 code_;
};

// The characters of UTF-16 units; each unpaired surrogate is one error, and
// decoding goes on after it (the unit after a lone high surrogate is kept).
class DecodeUtf16 : public core::iter::RangeFor<DecodeUtf16, Result<Char, DecodeUtf16Error>> {
 public:
  using Item = Result<Char, DecodeUtf16Error>;

  explicit constexpr DecodeUtf16(Slice<const u16> units) : units_(units), pos_(0) {}

  // The next character or error, or `None` at the end.
  constexpr Option<Item> next() {
    if (pos_ == units_.len()) return None;
    const u16* u = units_.as_ptr();
    u16 first = u[pos_++];
    if (first < 0xD800 || first > 0xDFFF) return Some(Item(Ok(Char::from_u32_unchecked(first))));
    if (first >= 0xDC00 || pos_ == units_.len() || u[pos_] < 0xDC00 || u[pos_] > 0xDFFF)
      return Some(Item(Err(DecodeUtf16Error(first))));
    u16 second = u[pos_++];
    u32 code = 0x10000 + ((static_cast<u32>(first & 0x3FF) << 10) | (second & 0x3FF));
    return Some(Item(Ok(Char::from_u32_unchecked(code))));
  }

 private:
  Slice<const u16> units_;
  usize pos_;
};

constexpr DecodeUtf16 decode_utf16(Slice<const u16> units) { return DecodeUtf16(units); }

}  // namespace quon::core::char_::decode

namespace quon::core::char_ {
using decode::decode_utf16;
using decode::DecodeUtf16;
using decode::DecodeUtf16Error;
}  // namespace quon::core::char_

namespace quon::core::fmt {
// "unpaired surrogate found: " and the code in lower-case hexadecimal, padded
// as one text.
template <>
struct Display<char_::DecodeUtf16Error> {
  static Result fmt(const char_::DecodeUtf16Error& e, Formatter& f) {
    constexpr char PREFIX[] = "unpaired surrogate found: ";
    constexpr usize PREFIX_LEN = sizeof PREFIX - 1;
    u8 buf[PREFIX_LEN + 4];
    __builtin_memcpy(buf, PREFIX, PREFIX_LEN);
    usize len = PREFIX_LEN;
    u16 code = e.unpaired_surrogate();
    for (int shift = 12; shift >= 0; shift -= 4) {
      u8 digit = (code >> shift) & 0xF;
      if (digit != 0 || len > PREFIX_LEN || shift == 0) buf[len++] = "0123456789abcdef"[digit];
    }
    return f.pad(Str::from_utf8_unchecked(buf, len));
  }
};
template <>
struct Debug<char_::DecodeUtf16Error> {
  static Result fmt(const char_::DecodeUtf16Error& e, Formatter& f) {
    return f.debug_struct_field1_finish("DecodeUtf16Error", "code", e.unpaired_surrogate());
  }
};
}  // namespace quon::core::fmt
