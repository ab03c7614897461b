// Decoding one character of valid UTF-8 on either side of a boundary, for the
// searchers that step a character at a time.
// Part of quon/core/str/pattern.hpp, which includes the module in order:
// include that (or view.hpp) rather than this file.
#pragma once

#include "quon/core/char_/char.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::pattern::utf8 {

struct Decoded {
  Char c;
  usize len;
};

// The character starting at boundary `at` (< text.len()).
inline Decoded char_at(Str text, usize at) {
  const u8* p = text.as_ptr() + at;
  u32 b0 = p[0];
  if (b0 < 0x80) return {Char::from_u32_unchecked(b0), 1};
  if (b0 < 0xE0) return {Char::from_u32_unchecked((b0 & 0x1F) << 6 | (p[1] & 0x3F)), 2};
  if (b0 < 0xF0)
    return {Char::from_u32_unchecked((b0 & 0x1F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)), 3};
  return {Char::from_u32_unchecked((b0 & 7) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 |
                                   (p[3] & 0x3F)),
          4};
}

// The character ending at boundary `at` (> 0).
inline Decoded char_before(Str text, usize at) {
  usize start = at - 1;
  while ((text.byte(start) & 0xC0) == 0x80) --start;
  return char_at(text, start);
}

// `text[begin, end)` for indexes known to be boundaries.
inline Str unchecked_slice(Str text, usize begin, usize end) {
  return Str::from_utf8_unchecked(text.as_ptr() + begin, end - begin);
}

}  // namespace quon::core::str::pattern::utf8
