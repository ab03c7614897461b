#include "quon/core/str/pattern/probe.hpp"

#include <emmintrin.h>

namespace quon::core::str::pattern::probe {

namespace {

// Failed candidates may cost this many bytes beyond those scanned before the
// filter gives up: small inputs never pay for the Two-Way set-up.
constexpr usize SLACK = 1024;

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
  VectorProbe(const u8* hay, const u8* needle, usize n, usize offset, usize from)
      : hay_(hay),
        needle_(needle),
        n_(n),
        offset_(offset),
        from_(from),
        first_(_mm_set1_epi8(static_cast<char>(needle[0]))),
        second_(_mm_set1_epi8(static_cast<char>(needle[offset]))) {}

  // Bit j: `hay[i + j]` is the needle's first byte and `hay[i + j + offset]` its second probe.
  u32 mask(usize i) const {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay_ + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay_ + i + offset_));
    return static_cast<u32>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first_), _mm_cmpeq_epi8(b, second_))));
  }

  // The lowest candidate of the block at `i` that is a whole match, checked
  // lowest first. False with `gave_up_` set once the budget is spent.
  bool check(usize i, u64 candidates, usize& found) {
    for (; candidates != 0; candidates &= candidates - 1) {
      usize j = static_cast<usize>(__builtin_ctzll(candidates));
      if (small_equal(hay_ + i + j + 1, needle_ + 1, n_ - 1)) {
        found = i + j;
        return true;
      }
      spent_ += n_;
      if (spent_ > i - from_ + SLACK) {
        gave_up_ = true;
        return false;
      }
    }
    return false;
  }

  // Requires m - from >= n + 15, so that every load stays inside the haystack.
  Outcome find(usize m) {
    usize tail = n_ - 1;
    usize i = from_, found = 0;
    while (i + tail + 64 < m) {
      u64 candidates = u64{mask(i)} | u64{mask(i + 16)} << 16 | u64{mask(i + 32)} << 32 |
                       u64{mask(i + 48)} << 48;
      if (candidates != 0 && check(i, candidates, found)) return {Outcome::Kind::Found, found};
      if (gave_up_) return {Outcome::Kind::GaveUp, i};
      i += 64;
    }
    while (i + tail + 16 < m) {
      if (check(i, mask(i), found)) return {Outcome::Kind::Found, found};
      if (gave_up_) return {Outcome::Kind::GaveUp, i};
      i += 16;
    }
    // The last block may overlap the one before; its repeated candidates fail again.
    i = m - tail - 16;
    if (check(i, mask(i), found)) return {Outcome::Kind::Found, found};
    if (gave_up_) return {Outcome::Kind::GaveUp, i};
    return {Outcome::Kind::Absent, m};
  }

 private:
  const u8* hay_;
  const u8* needle_;
  usize n_;
  usize offset_;
  usize from_;
  usize spent_ = 0;
  bool gave_up_ = false;
  __m128i first_;
  __m128i second_;
};

}  // namespace

usize second_probe(const u8* pat, usize n) {
  for (usize k = 1; k <= 4 && k < n; ++k)
    if (pat[n - k] != pat[0]) return n - k;
  return 0;
}

Outcome find(const u8* hay, usize m, const u8* pat, usize n, usize offset, usize from) {
  if (m - from < n + 15) {
    // Fewer than 16 start positions: at most 16 comparisons of the needle.
    for (usize i = from; i + n <= m; ++i)
      if (__builtin_memcmp(hay + i, pat, n) == 0) return {Outcome::Kind::Found, i};
    return {Outcome::Kind::Absent, m};
  }
  return VectorProbe(hay, pat, n, offset, from).find(m);
}

}  // namespace quon::core::str::pattern::probe
