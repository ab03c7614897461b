// The contains test for a text needle. Most needles have a second byte, near
// their end, that differs from the first; comparing both against 16 haystack
// positions at once finds candidates without the Two-Way set-up.
#include <emmintrin.h>

#include "quon/core/str/pattern.hpp"

namespace quon::core::str::pattern {

namespace {

QUON_INLINE u32 load_u32(const u8* p) {
  u32 w;
  __builtin_memcpy(&w, p, 4);
  return w;
}

// `a[0, n) == b[0, n)`: bytes below 4, else 4-byte words, the last one
// ending at `n` (it may overlap the one before).
QUON_INLINE bool small_equal(const u8* a, const u8* b, usize n) {
  if (n < 4) {
    for (usize i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  for (usize i = 0; i + 4 < n; i += 4)
    if (load_u32(a + i) != load_u32(b + i)) return false;
  return load_u32(a + n - 4) == load_u32(b + n - 4);
}

class VectorProbe {
 public:
  VectorProbe(const u8* needle, usize n, usize offset)
      : needle_(needle),
        n_(n),
        offset_(offset),
        first_(_mm_set1_epi8(static_cast<char>(needle[0]))),
        second_(_mm_set1_epi8(static_cast<char>(needle[offset]))) {}

  // Bit j: `hay[i + j]` is the needle's first byte and `hay[i + j + offset]` its second probe.
  u32 mask(const u8* hay, usize i) const {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + offset_));
    return static_cast<u32>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first_), _mm_cmpeq_epi8(b, second_))));
  }

  // True when one of the candidates of the block at `i` is a whole match.
  bool check(const u8* hay, usize i, u64 candidates) const {
    for (; candidates != 0; candidates &= candidates - 1) {
      usize j = static_cast<usize>(__builtin_ctzll(candidates));
      if (small_equal(hay + i + j + 1, needle_ + 1, n_ - 1)) return true;
    }
    return false;
  }

  // Requires m >= n + 15, so that every load stays inside the haystack.
  bool contains(const u8* hay, usize m) const {
    usize tail = n_ - 1;
    usize i = 0;
    while (i + tail + 64 < m) {
      u64 candidates = u64{mask(hay, i)} | u64{mask(hay, i + 16)} << 16 |
                       u64{mask(hay, i + 32)} << 32 | u64{mask(hay, i + 48)} << 48;
      if (candidates != 0 && check(hay, i, candidates)) return true;
      i += 64;
    }
    while (i + tail + 16 < m) {
      if (check(hay, i, mask(hay, i))) return true;
      i += 16;
    }
    i = m - tail - 16;
    return check(hay, i, mask(hay, i));
  }

 private:
  const u8* needle_;
  usize n_;
  usize offset_;
  __m128i first_;
  __m128i second_;
};

}  // namespace

bool Pattern<Str>::is_contained_in(Str needle, Str haystack) {
  const u8* pat = needle.as_ptr();
  const u8* hay = haystack.as_ptr();
  usize n = needle.len(), m = haystack.len();
  if (n >= m) return n == m && __builtin_memcmp(pat, hay, n) == 0;

  usize offset = 0;
  for (usize k = 1; k <= 4 && k < n; ++k) {
    if (pat[n - k] != pat[0]) {
      offset = n - k;
      break;
    }
  }
  if (offset == 0) return StrSearcher(haystack, needle).next_match().is_some();

  if (m < n + 15) {
    for (usize i = 0; i + n <= m; ++i)
      if (__builtin_memcmp(hay + i, pat, n) == 0) return true;
    return false;
  }
  return VectorProbe(pat, n, offset).contains(hay, m);
}

}  // namespace quon::core::str::pattern
