// The byte rules of UTF-8 shared by validation, lossy decoding, counting and
// the character iterators.
//
//     usize w = validations::utf8_char_width(0xE2);   // 3
//     Str text = "€";
//     const u8* p = text.as_ptr();
//     u32 c = validations::next_code_point(p);        // 0x20AC; advances p
//
// The decoders trust their input: they are for bytes already known to be
// valid UTF-8 (a `Str`).
#pragma once

#include "quon/core/primitive.hpp"

namespace quon::core::str::validations {

// Bits of a continuation byte that carry the value.
inline constexpr u8 CONT_MASK = 0x3F;

// Length of the sequence a lead byte starts; 0 for bytes that cannot start
// one (continuation bytes, C0, C1, F5 to FF).
inline constexpr u8 UTF8_CHAR_WIDTH[256] = {
    // 0x00 - 0x7F: ASCII
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    // 0x80 - 0xBF: continuation bytes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xC0 - 0xC1: overlong two-byte leads; 0xC2 - 0xDF
    0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    // 0xE0 - 0xEF
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    // 0xF0 - 0xF4; 0xF5 - 0xFF would exceed U+10FFFF
    4, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

constexpr usize utf8_char_width(u8 lead) { return UTF8_CHAR_WIDTH[lead]; }

// 0x80 to 0xBF.
constexpr bool is_continuation_byte(u8 b) { return static_cast<i8>(b) < -0x40; }

// Whether `second` may follow a three-byte `lead`: this excludes overlong
// forms (E0 80..9F) and the surrogates (ED A0..BF).
constexpr bool is_valid_second_of_three(u8 lead, u8 second) {
  if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
  if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
  return is_continuation_byte(second);
}

// Whether `second` may follow a four-byte `lead`: this excludes overlong
// forms (F0 80..8F) and values above U+10FFFF (F4 90..BF).
constexpr bool is_valid_second_of_four(u8 lead, u8 second) {
  if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
  if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
  return is_continuation_byte(second);
}

// The character starting at `p`, advancing `p` past it. Safety: `p` points
// at the start of a character of valid UTF-8.
constexpr u32 next_code_point(const u8*& p) {
  u32 b0 = *p++;
  if (b0 < 0x80) return b0;
  u32 b1 = *p++ & CONT_MASK;
  if (b0 < 0xE0) return ((b0 & 0x1F) << 6) | b1;
  u32 b2 = *p++ & CONT_MASK;
  if (b0 < 0xF0) return ((b0 & 0x1F) << 12) | (b1 << 6) | b2;
  u32 b3 = *p++ & CONT_MASK;
  return ((b0 & 0x07) << 18) | (b1 << 12) | (b2 << 6) | b3;
}

// The character ending just before `end`, moving `end` back to its start.
// Safety: `end` is a character boundary of valid UTF-8, after its start.
constexpr u32 next_code_point_reverse(const u8*& end) {
  u32 last = *--end;
  if (last < 0x80) return last;
  // Gather continuation bytes until the lead byte; its value bits depend on
  // how many bytes follow it.
  u32 code = last & CONT_MASK;
  u32 shift = 6;
  while (is_continuation_byte(*--end)) {
    code |= static_cast<u32>(*end & CONT_MASK) << shift;
    shift += 6;
  }
  u32 lead_bits = shift == 6 ? 0x1F : shift == 12 ? 0x0F : 0x07;
  return code | static_cast<u32>(*end & lead_bits) << shift;
}

}  // namespace quon::core::str::validations
