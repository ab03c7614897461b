#include "quon/core/str/converts.hpp"

#include "quon/core/str/validations.hpp"

namespace quon::core::str::converts {

namespace {

using validations::is_continuation_byte;

constexpr u64 NONASCII_MASK = 0x8080808080808080;
constexpr usize WORD = sizeof(u64);
constexpr usize ASCII_BLOCK = 2 * WORD;  // bytes tested per step of the ASCII skip

QUON_INLINE u64 load_word(const u8* p) {
  u64 w;
  __builtin_memcpy(&w, p, WORD);
  return w;
}

// Ok when `v[0, len)` is valid UTF-8; else the start of the first invalid
// sequence and its length (absent when the input ends inside it).
Result<void, Utf8Error> run_utf8_validation(const u8* v, usize len) {
  usize i = 0;
  // Below this index two whole words still fit.
  const usize blocks_end = len >= ASCII_BLOCK ? len - ASCII_BLOCK + 1 : 0;
  while (i < len) {
    const u8 first = v[i];
    if (first >= 0x80) {
      const usize start = i;
      const usize width = validations::utf8_char_width(first);
      if (width == 0) return Err(Utf8Error(start, Some(u8{1})));
      // A sequence cut off by the end of the input has no error length.
      if (start + 1 >= len) return Err(Utf8Error(start, None));
      const u8 second = v[start + 1];
      const bool second_ok = width == 2   ? is_continuation_byte(second)
                             : width == 3 ? validations::is_valid_second_of_three(first, second)
                                          : validations::is_valid_second_of_four(first, second);
      if (!second_ok) return Err(Utf8Error(start, Some(u8{1})));
      for (usize k = 2; k < width; ++k) {
        if (start + k >= len) return Err(Utf8Error(start, None));
        if (!is_continuation_byte(v[start + k])) return Err(Utf8Error(start, Some(static_cast<u8>(k))));
      }
      i = start + width;
    } else if (reinterpret_cast<usize>(v + i) % WORD == 0) {
      // Aligned ASCII: skip two words at a time, then finish byte by byte.
      while (i < blocks_end) {
        u64 lo = load_word(v + i);
        u64 hi = load_word(v + i + WORD);
        if ((lo | hi) & NONASCII_MASK) break;
        i += ASCII_BLOCK;
      }
      while (i < len && v[i] < 0x80) ++i;
    } else {
      ++i;
    }
  }
  return Ok();
}

}  // namespace

Result<Str, Utf8Error> from_utf8(Slice<const u8> bytes) {
  QUON_TRY(run_utf8_validation(bytes.as_ptr(), bytes.len()));
  return Ok(Str::from_utf8_unchecked(bytes.as_ptr(), bytes.len()));
}

Result<StrMut, Utf8Error> from_utf8_mut(Slice<u8> bytes) {
  QUON_TRY(run_utf8_validation(bytes.as_ptr(), bytes.len()));
  return Ok(StrMut::from_utf8_unchecked_mut(bytes.as_ptr(), bytes.len()));
}

}  // namespace quon::core::str::converts
