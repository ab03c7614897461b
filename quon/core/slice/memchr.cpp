// Vector byte search. Every load lies inside the span: the first and last
// blocks are unaligned and may overlap the aligned body between them, so no
// byte outside the span (and no page it does not touch) is ever read.
// SSE2 is always present on x86-64; AVX2 is chosen once, on first use.
#include "quon/core/slice/memchr.hpp"

#include "quon/core/arch/vectors.hpp"

// The AVX2 helpers are always inlined into AVX2 functions: no vector value
// crosses a call, so the ABI note about them does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quon::core::slice::memchr {

namespace {

using arch::Avx2;
using arch::Sse2;

QUON_INLINE u32 load_u32(const u8* p) {
  u32 w;
  __builtin_memcpy(&w, p, 4);
  return w;
}

QUON_INLINE __m128i load_u64(const u8* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// Bit k set exactly when p[k] == x, for spans of 16 to 32 bytes: two blocks
// overlapping in the middle, so no byte outside the span is read.
QUON_INLINE u32 pair_mask(__m128i needle, const u8* p, usize n) {
  u32 head = Sse2::mask(Sse2::eq(Sse2::loadu(p), needle));
  u32 tail = Sse2::mask(Sse2::eq(Sse2::loadu(p + n - 16), needle));
  return head | tail << (n - 16);
}

// The same for spans under 16 bytes, read as two overlapping pieces of the
// widest size that fits.
QUON_INLINE u32 short_mask(u8 x, const u8* p, usize n) {
  if (n >= 8) {
    __m128i pair = _mm_unpacklo_epi64(load_u64(p), load_u64(p + n - 8));
    u32 m = Sse2::mask(Sse2::eq(pair, Sse2::splat(x)));
    return (m & 0xFF) | (m >> 8) << (n - 8);
  }
  if (n >= 4) {
    __m128i pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(load_u32(p))),
                                      _mm_cvtsi32_si128(static_cast<int>(load_u32(p + n - 4))));
    u32 m = Sse2::mask(Sse2::eq(pair, Sse2::splat(x)));
    return (m & 0xF) | (m >> 4 & 0xF) << (n - 4);
  }
  if (n == 0) return 0;
  // First, middle and last byte cover one to three.
  return u32{p[0] == x} | u32{p[n / 2] == x} << (n / 2) | u32{p[n - 1] == x} << (n - 1);
}

QUON_INLINE usize lowest(u32 mask) { return static_cast<usize>(__builtin_ctz(mask)); }
QUON_INLINE usize highest(u32 mask) { return 31 - static_cast<usize>(__builtin_clz(mask)); }

// Requires n >= V::WIDTH. Four aligned blocks per step on long spans.
template <class V>
QUON_INLINE Option<usize> vector_forward(u8 x, const u8* p, usize n) {
  constexpr usize W = V::WIDTH;
  const typename V::Vec needle = V::splat(x);
  if (u32 m = V::mask(V::eq(V::loadu(p), needle))) return Some(lowest(m));
  const u8* end = p + n;
  const u8* at = reinterpret_cast<const u8*>((reinterpret_cast<usize>(p) + W) & ~(W - 1));
  while (end - at >= static_cast<isize>(4 * W)) {
    typename V::Vec a = V::eq(V::load(at), needle), b = V::eq(V::load(at + W), needle);
    typename V::Vec c = V::eq(V::load(at + 2 * W), needle), d = V::eq(V::load(at + 3 * W), needle);
    if (V::mask(V::either(V::either(a, b), V::either(c, d))) != 0) {
      usize base = static_cast<usize>(at - p);
      if (u32 m = V::mask(a)) return Some(base + lowest(m));
      if (u32 m = V::mask(b)) return Some(base + W + lowest(m));
      if (u32 m = V::mask(c)) return Some(base + 2 * W + lowest(m));
      return Some(base + 3 * W + lowest(V::mask(d)));
    }
    at += 4 * W;
  }
  for (; end - at >= static_cast<isize>(W); at += W)
    if (u32 m = V::mask(V::eq(V::load(at), needle)))
      return Some(static_cast<usize>(at - p) + lowest(m));
  if (at < end) {
    // The last block overlaps bytes already known to differ from x.
    if (u32 m = V::mask(V::eq(V::loadu(end - W), needle))) return Some(n - W + lowest(m));
  }
  return None;
}

template <class V>
QUON_INLINE Option<usize> vector_backward(u8 x, const u8* p, usize n) {
  constexpr usize W = V::WIDTH;
  const typename V::Vec needle = V::splat(x);
  if (u32 m = V::mask(V::eq(V::loadu(p + n - W), needle))) return Some(n - W + highest(m));
  // `at` is the end of the next block down; blocks below it are aligned.
  const u8* at =
      reinterpret_cast<const u8*>((reinterpret_cast<usize>(p + n - W) + W - 1) & ~(W - 1));
  while (at - p >= static_cast<isize>(4 * W)) {
    typename V::Vec a = V::eq(V::load(at - W), needle), b = V::eq(V::load(at - 2 * W), needle);
    typename V::Vec c = V::eq(V::load(at - 3 * W), needle), d = V::eq(V::load(at - 4 * W), needle);
    if (V::mask(V::either(V::either(a, b), V::either(c, d))) != 0) {
      usize base = static_cast<usize>(at - p);
      if (u32 m = V::mask(a)) return Some(base - W + highest(m));
      if (u32 m = V::mask(b)) return Some(base - 2 * W + highest(m));
      if (u32 m = V::mask(c)) return Some(base - 3 * W + highest(m));
      return Some(base - 4 * W + highest(V::mask(d)));
    }
    at -= 4 * W;
  }
  for (; at - p >= static_cast<isize>(W); at -= W)
    if (u32 m = V::mask(V::eq(V::load(at - W), needle)))
      return Some(static_cast<usize>(at - p) - W + highest(m));
  if (at > p) {
    if (u32 m = V::mask(V::eq(V::loadu(p), needle))) return Some(highest(m));
  }
  return None;
}

using Search = Option<usize> (*)(u8, const u8*, usize);

// Past the short spans that `memchr` and `memrchr` settle themselves.
Option<usize> forward_sse2(u8 x, const u8* p, usize n) { return vector_forward<Sse2>(x, p, n); }
Option<usize> backward_sse2(u8 x, const u8* p, usize n) { return vector_backward<Sse2>(x, p, n); }
#if QUON_AVX2_PATHS
QUON_AVX2 Option<usize> forward_avx2(u8 x, const u8* p, usize n) {
  return vector_forward<Avx2>(x, p, n);
}
QUON_AVX2 Option<usize> backward_avx2(u8 x, const u8* p, usize n) {
  return vector_backward<Avx2>(x, p, n);
}
#else
constexpr Search forward_avx2 = forward_sse2;
constexpr Search backward_avx2 = backward_sse2;
#endif

// Resolved on first call; racing first callers store the same pointer.
Option<usize> forward_resolve(u8 x, const u8* p, usize n);
Option<usize> backward_resolve(u8 x, const u8* p, usize n);
Search forward_impl = forward_resolve;
Search backward_impl = backward_resolve;

Option<usize> forward_resolve(u8 x, const u8* p, usize n) {
  Search chosen = arch::has_avx2() ? forward_avx2 : forward_sse2;
  __atomic_store_n(&forward_impl, chosen, __ATOMIC_RELAXED);
  return chosen(x, p, n);
}
Option<usize> backward_resolve(u8 x, const u8* p, usize n) {
  Search chosen = arch::has_avx2() ? backward_avx2 : backward_sse2;
  __atomic_store_n(&backward_impl, chosen, __ATOMIC_RELAXED);
  return chosen(x, p, n);
}

}  // namespace

// Spans of up to 32 bytes, and hits in the first (last) 16 of longer ones,
// are settled here without the indirect call: the character searcher and
// `split` mostly stop early.
Option<usize> memchr(u8 x, Slice<const u8> text) {
  const u8* p = text.as_ptr();
  usize n = text.len();
  const __m128i needle = Sse2::splat(x);
  if (QUON_LIKELY(n - Sse2::WIDTH <= Sse2::WIDTH)) {
    if (u32 m = pair_mask(needle, p, n)) return Some(lowest(m));
    return None;
  }
  if (n < Sse2::WIDTH) {
    if (u32 m = short_mask(x, p, n)) return Some(lowest(m));
    return None;
  }
  if (u32 m = Sse2::mask(Sse2::eq(Sse2::loadu(p), needle))) return Some(lowest(m));
  return __atomic_load_n(&forward_impl, __ATOMIC_RELAXED)(x, p, n);
}

Option<usize> memchr_aligned(u8 x, Slice<const u8> text) { return memchr(x, text); }

Option<usize> memrchr(u8 x, Slice<const u8> text) {
  const u8* p = text.as_ptr();
  usize n = text.len();
  const __m128i needle = Sse2::splat(x);
  if (QUON_LIKELY(n - Sse2::WIDTH <= Sse2::WIDTH)) {
    if (u32 m = pair_mask(needle, p, n)) return Some(highest(m));
    return None;
  }
  if (n < Sse2::WIDTH) {
    if (u32 m = short_mask(x, p, n)) return Some(highest(m));
    return None;
  }
  if (u32 m = Sse2::mask(Sse2::eq(Sse2::loadu(p + n - Sse2::WIDTH), needle)))
    return Some(n - Sse2::WIDTH + highest(m));
  return __atomic_load_n(&backward_impl, __ATOMIC_RELAXED)(x, p, n);
}

}  // namespace quon::core::slice::memchr
