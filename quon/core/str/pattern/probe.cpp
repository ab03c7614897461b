#include "quon/core/str/pattern/probe.hpp"

#include "quon/core/arch/vectors.hpp"

// The AVX2 helpers are always inlined into AVX2 functions: no vector value
// crosses a call, so the ABI note about them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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

QUON_INLINE bool same16(const u8* a, const u8* b) {
  return arch::Sse2::mask(arch::Sse2::eq(arch::Sse2::loadu(a), arch::Sse2::loadu(b))) == 0xFFFF;
}

// `a[0, n) == b[0, n)`: bytes below 4, 4-byte words below 16, else 16-byte
// blocks; the last word or block ends at `n` (it may overlap the one before).
QUON_INLINE bool small_equal(const u8* a, const u8* b, usize n) {
  if (n < 4) {
    for (usize i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  if (n < 16) {
    for (usize i = 0; i + 4 < n; i += 4)
      if (load_u32(a + i) != load_u32(b + i)) return false;
    return load_u32(a + n - 4) == load_u32(b + n - 4);
  }
  for (usize i = 0; i + 16 < n; i += 16)
    if (!same16(a + i, b + i)) return false;
  return same16(a + n - 16, b + n - 16);
}

// The filter for one vector width `V`: candidates of 64 haystack positions
// gathered per step, then single vectors, then one last vector that may
// overlap the one before (its repeated candidates fail again).
template <class V>
class VectorProbe {
 public:
  static constexpr usize W = V::WIDTH;

  QUON_INLINE VectorProbe(const u8* hay, const u8* needle, usize n, usize offset, usize from)
      : hay_(hay),
        needle_(needle),
        n_(n),
        offset_(offset),
        from_(from),
        first_(V::splat(needle[0])),
        second_(V::splat(needle[offset])) {}

  // Byte j set: `hay[i + j]` is the needle's first byte and `hay[i + j + offset]` its second probe.
  QUON_INLINE typename V::Vec hits(usize i) const {
    return V::both(V::eq(V::loadu(hay_ + i), first_), V::eq(V::loadu(hay_ + i + offset_), second_));
  }
  QUON_INLINE u64 mask(usize i) const { return V::mask(hits(i)); }

  // Whether a candidate of the block at `i` is a whole match, checked lowest
  // first (into `found`); false with `gave_up_` set once the budget is spent.
  QUON_INLINE bool check(usize i, u64 candidates, usize& found) {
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

  // Byte j set where `hay[i + j]` is the needle's first byte, for j < `len`.
  QUON_INLINE typename V::Vec firsts(usize i, usize len) const {
    typename V::Vec any = V::eq(V::loadu(hay_ + i), first_);
    for (usize k = W; k < len; k += W) any = V::either(any, V::eq(V::loadu(hay_ + i + k), first_));
    return any;
  }

  // Checks the candidates among the 64 positions from `i`, the masks built
  // only when one exists; true when the search ends there, with `out`.
  QUON_INLINE bool block(usize i, Outcome& out) {
    typename V::Vec any = hits(i);
    for (usize k = W; k < 64; k += W) any = V::either(any, hits(i + k));
    if (!V::any(any)) return false;
    u64 candidates = 0;
    for (usize k = 0; k < 64; k += W) candidates |= mask(i + k) << k;
    usize found = 0;
    if (check(i, candidates, found))
      out = {Outcome::Kind::Found, found};
    else if (gave_up_)
      out = {Outcome::Kind::GaveUp, i};
    else
      return false;
    return true;
  }

  // Requires m - from >= n + W - 1, so that every load stays inside the haystack.
  QUON_INLINE Outcome find(usize m) {
    usize tail = n_ - 1;
    usize i = from_, found = 0;
    // Positions up to the first aligned address; the blocks from there on
    // then never load across a cache line.
    if (usize misaligned = reinterpret_cast<usize>(hay_ + i) & (W - 1)) {
      usize ahead = W - misaligned;
      if (check(i, mask(i) & ((u64{1} << ahead) - 1), found)) return {Outcome::Kind::Found, found};
      if (gave_up_) return {Outcome::Kind::GaveUp, i};
      i += ahead;
    }
    // The first byte alone over 128 positions at a time (a rare first byte
    // then costs no more than `memchr`), both bytes only where it occurs.
    Outcome out;
    while (i + tail + 128 < m) {
      if (V::any(firsts(i, 128)) && (block(i, out) || block(i + 64, out))) return out;
      i += 128;
    }
    if (i + tail + 64 < m) {
      if (V::any(firsts(i, 64)) && block(i, out)) return out;
      i += 64;
    }
    while (i + tail + W < m) {
      if (check(i, mask(i), found)) return {Outcome::Kind::Found, found};
      if (gave_up_) return {Outcome::Kind::GaveUp, i};
      i += W;
    }
    i = m - tail - W;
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
  typename V::Vec first_;
  typename V::Vec second_;
};

using Find = Outcome (*)(const u8*, usize, const u8*, usize, usize, usize);

Outcome find_sse2(const u8* hay, usize m, const u8* pat, usize n, usize offset, usize from) {
  if (m - from < n + 15) {
    // Fewer than 16 start positions: at most 16 comparisons of the needle.
    for (usize i = from; i + n <= m; ++i)
      if (__builtin_memcmp(hay + i, pat, n) == 0) return {Outcome::Kind::Found, i};
    return {Outcome::Kind::Absent, m};
  }
  return VectorProbe<arch::Sse2>(hay, pat, n, offset, from).find(m);
}

#if QUON_AVX2_PATHS
QUON_AVX2 Outcome find_avx2(const u8* hay, usize m, const u8* pat, usize n, usize offset,
                            usize from) {
  if (m - from < n + 31) return find_sse2(hay, m, pat, n, offset, from);
  return VectorProbe<arch::Avx2>(hay, pat, n, offset, from).find(m);
}
#else
constexpr Find find_avx2 = find_sse2;
#endif

// Resolved on first call; racing first callers store the same pointer.
Outcome find_resolve(const u8* hay, usize m, const u8* pat, usize n, usize offset, usize from);
Find find_impl = find_resolve;

Outcome find_resolve(const u8* hay, usize m, const u8* pat, usize n, usize offset, usize from) {
  Find chosen = arch::has_avx2() ? find_avx2 : find_sse2;
  __atomic_store_n(&find_impl, chosen, __ATOMIC_RELAXED);
  return chosen(hay, m, pat, n, offset, from);
}

}  // namespace

usize second_probe(const u8* pat, usize n) {
  for (usize k = 1; k <= 4 && k < n; ++k)
    if (pat[n - k] != pat[0]) return n - k;
  return 0;
}

Outcome find(const u8* hay, usize m, const u8* pat, usize n, usize offset, usize from) {
  return __atomic_load_n(&find_impl, __ATOMIC_RELAXED)(hay, m, pat, n, offset, from);
}

}  // namespace quon::core::str::pattern::probe
