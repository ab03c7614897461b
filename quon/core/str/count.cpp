#include "quon/core/str/count.hpp"

#include "quon/core/str/validations.hpp"

namespace quon::core::str::count {

namespace {

constexpr usize WORD = sizeof(u64);
constexpr u64 LSB_OF_EACH_BYTE = 0x0101010101010101;
constexpr u64 EVEN_BYTES = 0x00FF00FF00FF00FF;
// Words per accumulator: a byte lane gains at most 1 per word, so 192 words
// cannot overflow it (nor, later, the 16-bit pair sums).
constexpr usize CHUNK_WORDS = 192;
constexpr usize UNROLL = 4;

usize count_general_case(const u8* p, usize len) {
  usize n = 0;
  for (usize i = 0; i < len; ++i) n += !validations::is_continuation_byte(p[i]);
  return n;
}

// One bit (the lowest of its byte) per byte of `w` that is not 10xxxxxx.
QUON_INLINE u64 non_continuation_flags(u64 w) { return ((~w >> 7) | (w >> 6)) & LSB_OF_EACH_BYTE; }

// The sum of the eight byte lanes of `acc`.
QUON_INLINE usize sum_byte_lanes(u64 acc) {
  u64 pairs = (acc & EVEN_BYTES) + ((acc >> 8) & EVEN_BYTES);
  return static_cast<usize>((pairs * 0x0001000100010001) >> 48);
}

usize do_count_chars(Str text) {
  const u8* p = text.as_ptr();
  const usize len = text.len();
  const usize head = (WORD - reinterpret_cast<usize>(p) % WORD) % WORD;
  const usize body_words = (len - head) / WORD;
  const usize tail = len - head - body_words * WORD;
  if (QUON_UNLIKELY(body_words == 0 || head > WORD || tail > WORD))
    return count_general_case(p, len);

  usize total =
      count_general_case(p, head) + count_general_case(p + head + body_words * WORD, tail);
  const u8* body = p + head;
  auto word = [&](usize k) {
    u64 w;
    __builtin_memcpy(&w, body + k * WORD, WORD);
    return w;
  };
  for (usize start = 0; start < body_words; start += CHUNK_WORDS) {
    const usize n = body_words - start < CHUNK_WORDS ? body_words - start : CHUNK_WORDS;
    const usize unrolled = n - n % UNROLL;
    u64 acc = 0;
    for (usize k = start; k < start + unrolled; k += UNROLL)
      acc += non_continuation_flags(word(k)) + non_continuation_flags(word(k + 1)) +
             non_continuation_flags(word(k + 2)) + non_continuation_flags(word(k + 3));
    total += sum_byte_lanes(acc);
    if (unrolled != n) {
      // Only the last chunk can have leftover words.
      u64 rest = 0;
      for (usize k = start + unrolled; k < start + n; ++k) rest += non_continuation_flags(word(k));
      total += sum_byte_lanes(rest);
      break;
    }
  }
  return total;
}

}  // namespace

usize count_chars(Str text) {
  if (text.len() < 32) return count_general_case(text.as_ptr(), text.len());
  return do_count_chars(text);
}

}  // namespace quon::core::str::count
