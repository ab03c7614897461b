// One character of valid UTF-8 on either side of a boundary, with its length,
// for the searchers that step a character at a time.
// Part of quon/core/str/pattern.hpp, which includes the module in order:
// include that (or view.hpp) rather than this file.
#pragma once

#include "quon/core/char_/char.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/str/validations.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::pattern::utf8 {

struct Decoded {
  Char c;
  usize len;
};

// The character starting at boundary `at` (< text.len()).
inline Decoded char_at(Str text, usize at) {
  const u8* start = text.as_ptr() + at;
  const u8* p = start;
  Char c = Char::from_u32_unchecked(validations::next_code_point(p));
  return {c, static_cast<usize>(p - start)};
}

// The character ending at boundary `at` (> 0).
inline Decoded char_before(Str text, usize at) {
  const u8* end = text.as_ptr() + at;
  const u8* p = end;
  Char c = Char::from_u32_unchecked(validations::next_code_point_reverse(p));
  return {c, static_cast<usize>(end - p)};
}

// `text[begin, end)` for indexes known to be boundaries.
inline Str unchecked_slice(Str text, usize begin, usize end) {
  return Str::from_utf8_unchecked(text.as_ptr() + begin, end - begin);
}

}  // namespace quon::core::str::pattern::utf8
