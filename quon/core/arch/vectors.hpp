// The few byte-vector operations the library's search and validation loops
// need, for one SSE2 or AVX2 register, so one template serves both widths.
//
//     template <class V> usize first(const u8* p, u8 x) {
//       return __builtin_ctz(V::mask(V::eq(V::loadu(p), V::splat(x))));
//     }
//
// `Avx2` members may be used only inside `QUON_AVX2` functions.
#pragma once

#include <immintrin.h>

#include "quon/core/arch/avx2.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::arch {

struct Sse2 {
  static constexpr usize WIDTH = 16;
  using Vec = __m128i;
  static Vec splat(u8 x) { return _mm_set1_epi8(static_cast<char>(x)); }
  static Vec loadu(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vec load(const u8* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
  static Vec eq(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
  static Vec both(Vec a, Vec b) { return _mm_and_si128(a, b); }
  static Vec either(Vec a, Vec b) { return _mm_or_si128(a, b); }
  static u32 mask(Vec v) { return static_cast<u32>(_mm_movemask_epi8(v)); }
  static bool any(Vec v) { return mask(v) != 0; }
};

struct Avx2 {
  static constexpr usize WIDTH = 32;
  using Vec = __m256i;
  QUON_AVX2 static Vec splat(u8 x) { return _mm256_set1_epi8(static_cast<char>(x)); }
  QUON_AVX2 static Vec loadu(const u8* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  QUON_AVX2 static Vec load(const u8* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  }
  QUON_AVX2 static Vec eq(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
  QUON_AVX2 static Vec both(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  QUON_AVX2 static Vec either(Vec a, Vec b) { return _mm256_or_si256(a, b); }
  QUON_AVX2 static u32 mask(Vec v) { return static_cast<u32>(_mm256_movemask_epi8(v)); }
  QUON_AVX2 static bool any(Vec v) { return !_mm256_testz_si256(v, v); }
};

}  // namespace quon::core::arch
