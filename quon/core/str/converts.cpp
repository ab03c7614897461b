#include "quon/core/str/converts.hpp"

#include <immintrin.h>

#include "quon/core/arch/avx2.hpp"
#include "quon/core/str/validations.hpp"

// The AVX2 helpers are always inlined into AVX2 functions: no vector value
// crosses a call, so the ABI note about them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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

// Ok when `v[from, len)` is valid UTF-8; else the start of the first invalid
// sequence and its length (absent when the input ends inside it). `from` is
// the start of a character and everything before it is valid.
Result<void, Utf8Error> validate_scalar(const u8* v, usize len, usize from) {
  usize i = from;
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

// The vector path: 64 bytes per step, each byte classified against the one,
// two and three before it by three nibble lookups (a bit per kind of error:
// a product of a set of previous high nibbles, previous low nibbles and
// current high nibbles), plus a check that third and fourth bytes are
// continuations exactly where a lead byte asks for them.
namespace vector {

enum : u8 {
  TOO_SHORT = 1 << 0,       // a lead byte not followed by a continuation
  TOO_LONG = 1 << 1,        // a continuation after ASCII
  OVERLONG_3 = 1 << 2,      // E0 80..9F
  SURROGATE = 1 << 3,       // ED A0..BF
  OVERLONG_2 = 1 << 4,      // C0, C1 then a continuation
  TOO_LARGE = 1 << 5,       // F4 90..BF, F5..FF 90..BF
  TOO_LARGE_1000 = 1 << 6,  // F5..FF 80..8F, and the overlong F0 80..8F
  TWO_CONTS = 1 << 7,       // two continuations in a row
};

struct Rule {
  u8 bit;
  u16 prev_high, prev_low, cur_high;  // sets of nibbles, bit k for nibble k
};

constexpr u16 ALL = 0xFFFF, ASCII_NIBBLES = 0x00FF, CONT_NIBBLES = 0x0F00, LEAD_NIBBLES = 0xF000;
constexpr u16 nibble(int k) { return static_cast<u16>(1u << k); }

constexpr Rule RULES[] = {
    {TOO_SHORT, LEAD_NIBBLES, ALL, ASCII_NIBBLES | LEAD_NIBBLES},
    {TOO_LONG, ASCII_NIBBLES, ALL, CONT_NIBBLES},
    {OVERLONG_3, nibble(0xE), nibble(0x0), nibble(0x8) | nibble(0x9)},
    {SURROGATE, nibble(0xE), nibble(0xD), nibble(0xA) | nibble(0xB)},
    {OVERLONG_2, nibble(0xC), nibble(0x0) | nibble(0x1), CONT_NIBBLES},
    {TOO_LARGE, nibble(0xF), 0xFFF0, nibble(0x9) | nibble(0xA) | nibble(0xB)},
    {TOO_LARGE_1000, nibble(0xF), 0xFFE1, nibble(0x8)},
    {TWO_CONTS, CONT_NIBBLES, ALL, CONT_NIBBLES},
};

struct Table {
  u8 entries[16];
};

// `which` 0: previous high nibble, 1: previous low nibble, 2: current high nibble.
constexpr Table table(int which) {
  Table t{};
  for (int k = 0; k < 16; ++k)
    for (const Rule& r : RULES) {
      u16 set = which == 0 ? r.prev_high : which == 1 ? r.prev_low : r.cur_high;
      if (set & nibble(k)) t.entries[k] |= r.bit;
    }
  return t;
}

constexpr Table PREV_HIGH = table(0), PREV_LOW = table(1), CUR_HIGH = table(2);

QUON_AVX2 QUON_INLINE __m256i broadcast(const Table& t) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.entries)));
}

struct Checker {
  __m256i prev_high, prev_low, cur_high, low_nibble, high_bit, incomplete_limit;

  QUON_AVX2 QUON_INLINE Checker()
      : prev_high(broadcast(PREV_HIGH)),
        prev_low(broadcast(PREV_LOW)),
        cur_high(broadcast(CUR_HIGH)),
        low_nibble(_mm256_set1_epi8(0x0F)),
        high_bit(_mm256_set1_epi8(static_cast<char>(0x80))),
        // A lead byte in the last three positions that still needs bytes.
        incomplete_limit(_mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, static_cast<char>(0xEF), static_cast<char>(0xDF),
                                          static_cast<char>(0xBF))) {}

  // Non-zero where `input` (after `prev`) breaks a rule.
  QUON_AVX2 QUON_INLINE __m256i errors(__m256i input, __m256i prev) const {
    __m256i joined = _mm256_permute2x128_si256(prev, input, 0x21);
    __m256i prev1 = _mm256_alignr_epi8(input, joined, 15);
    __m256i prev2 = _mm256_alignr_epi8(input, joined, 14);
    __m256i prev3 = _mm256_alignr_epi8(input, joined, 13);
    __m256i p_high = _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low_nibble);
    __m256i p_low = _mm256_and_si256(prev1, low_nibble);
    __m256i c_high = _mm256_and_si256(_mm256_srli_epi16(input, 4), low_nibble);
    __m256i special = _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(prev_high, p_high),
                                                        _mm256_shuffle_epi8(prev_low, p_low)),
                                       _mm256_shuffle_epi8(cur_high, c_high));
    // 0x80 where a three- or four-byte lead sits two or three bytes back.
    __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(0x60));
    __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(0x70));
    __m256i must_continue = _mm256_and_si256(_mm256_or_si256(third, fourth), high_bit);
    return _mm256_xor_si256(special, must_continue);
  }

  QUON_AVX2 QUON_INLINE __m256i incomplete(__m256i input) const {
    return _mm256_subs_epu8(input, incomplete_limit);
  }
};

QUON_AVX2 QUON_INLINE bool any(__m256i v) { return !_mm256_testz_si256(v, v); }

// Where the scalar path resumes for the block at `i`: the start of the
// character holding byte i - 1, if one begins in the three bytes before i.
usize resume_point(const u8* v, usize i) {
  for (usize k = i >= 3 ? i - 3 : 0; k < i; ++k)
    if (!is_continuation_byte(v[k])) return k;
  return i;
}

QUON_AVX2 Result<void, Utf8Error> validate_avx2(const u8* v, usize len) {
  const Checker c;
  __m256i prev = _mm256_setzero_si256(), prev_incomplete = _mm256_setzero_si256();
  usize i = 0;
  for (; i + 64 <= len; i += 64) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i + 32));
    if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
      if (any(prev_incomplete)) break;
      prev = b;
      continue;
    }
    if (any(_mm256_or_si256(c.errors(a, prev), c.errors(b, a)))) break;
    prev_incomplete = c.incomplete(b);
    prev = b;
  }
  // The tail, or the block with the error: the scalar path finds it exactly.
  return validate_scalar(v, len, resume_point(v, i));
}

}  // namespace vector

using Validate = Result<void, Utf8Error> (*)(const u8*, usize);

Result<void, Utf8Error> validate_without_vectors(const u8* v, usize len) {
  return validate_scalar(v, len, 0);
}

// Resolved on first call; racing first callers store the same pointer.
Result<void, Utf8Error> validate_resolve(const u8* v, usize len);
Validate validate_impl = validate_resolve;

Result<void, Utf8Error> validate_resolve(const u8* v, usize len) {
  Validate chosen = arch::has_avx2() ? vector::validate_avx2 : validate_without_vectors;
  __atomic_store_n(&validate_impl, chosen, __ATOMIC_RELAXED);
  return chosen(v, len);
}

// Short inputs go straight to the scalar path: no call through the pointer.
QUON_INLINE Result<void, Utf8Error> run_utf8_validation(const u8* v, usize len) {
  if (len < 64) return validate_scalar(v, len, 0);
  return __atomic_load_n(&validate_impl, __ATOMIC_RELAXED)(v, len);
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
