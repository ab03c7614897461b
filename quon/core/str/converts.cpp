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

// The error of the sequence at `start`, whose lead byte claims more bytes
// than are left: a byte that does not fit, or the end of the input.
QUON_COLD Utf8Error truncated_sequence_error(const u8* v, usize len, usize start) {
  // Only three- and four-byte sequences get past the second byte here.
  const u8 first = v[start];
  if (start + 1 >= len) return Utf8Error(start, None);
  const bool second_ok = validations::utf8_char_width(first) == 3
                             ? validations::is_valid_second_of_three(first, v[start + 1])
                             : validations::is_valid_second_of_four(first, v[start + 1]);
  if (!second_ok) return Utf8Error(start, Some(u8{1}));
  if (start + 2 >= len) return Utf8Error(start, None);
  if (!is_continuation_byte(v[start + 2])) return Utf8Error(start, Some(u8{2}));
  return Utf8Error(start, None);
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
      // Each case advances by a constant, so the next load waits on a
      // predicted branch rather than on the width table (measured faster).
      switch (validations::utf8_char_width(first)) {
        case 2:
          if (QUON_UNLIKELY(i + 2 > len)) return Err(truncated_sequence_error(v, len, i));
          if (!is_continuation_byte(v[i + 1])) return Err(Utf8Error(i, Some(u8{1})));
          i += 2;
          break;
        case 3:
          if (QUON_UNLIKELY(i + 3 > len)) return Err(truncated_sequence_error(v, len, i));
          if (!validations::is_valid_second_of_three(first, v[i + 1]))
            return Err(Utf8Error(i, Some(u8{1})));
          if (!is_continuation_byte(v[i + 2])) return Err(Utf8Error(i, Some(u8{2})));
          i += 3;
          break;
        case 4:
          if (QUON_UNLIKELY(i + 4 > len)) return Err(truncated_sequence_error(v, len, i));
          if (!validations::is_valid_second_of_four(first, v[i + 1]))
            return Err(Utf8Error(i, Some(u8{1})));
          if (!is_continuation_byte(v[i + 2])) return Err(Utf8Error(i, Some(u8{2})));
          if (!is_continuation_byte(v[i + 3])) return Err(Utf8Error(i, Some(u8{3})));
          i += 4;
          break;
        default: return Err(Utf8Error(i, Some(u8{1})));
      }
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
