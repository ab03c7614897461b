// Part of quon/alloc/collections/hash_table.hpp.
//
// Control bytes and the group of 16 that one probe step reads. A control
// byte is EMPTY, DELETED or, for a full slot, the top 7 bits of its hash.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

namespace quon::alloc::collections::hash_table {

inline constexpr u8 EMPTY = 0x80;
inline constexpr u8 DELETED = 0xFE;
inline constexpr usize GROUP_WIDTH = 16;

constexpr bool is_full(u8 ctrl) { return (ctrl & 0x80) == 0; }
// The 7 bits of a hash stored in its slot's control byte.
constexpr u8 h2(u64 hash) { return static_cast<u8>(hash >> 57); }

// One bit per byte of a group, lowest bit first.
class BitMask {
 public:
  constexpr explicit BitMask(u32 bits) : bits_(bits) {}
  constexpr bool any() const { return bits_ != 0; }
  constexpr usize lowest() const { return static_cast<usize>(__builtin_ctz(bits_)); }
  constexpr BitMask remove_lowest() const { return BitMask(bits_ & (bits_ - 1)); }
  // Empty bytes before the first set bit, from either end (16 when none).
  constexpr usize trailing_zeros() const { return bits_ == 0 ? GROUP_WIDTH : lowest(); }
  constexpr usize leading_zeros() const {
    return bits_ == 0 ? GROUP_WIDTH : static_cast<usize>(__builtin_clz(bits_)) - 16;
  }

 private:
  u32 bits_;
};

#if defined(__SSE2__)
class Group {
 public:
  QUON_INLINE static Group load(const u8* p) {
    return Group(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  QUON_INLINE BitMask match_byte(u8 b) const {
    __m128i eq = _mm_cmpeq_epi8(v_, _mm_set1_epi8(static_cast<char>(b)));
    return BitMask(static_cast<u32>(_mm_movemask_epi8(eq)));
  }
  QUON_INLINE BitMask match_empty() const { return match_byte(EMPTY); }
  // EMPTY and DELETED are the bytes with the top bit set.
  QUON_INLINE BitMask match_empty_or_deleted() const {
    return BitMask(static_cast<u32>(_mm_movemask_epi8(v_)));
  }
  QUON_INLINE BitMask match_full() const {
    return BitMask(~static_cast<u32>(_mm_movemask_epi8(v_)) & 0xFFFF);
  }

 private:
  explicit Group(__m128i v) : v_(v) {}
  __m128i v_;
};
#else
class Group {
 public:
  static Group load(const u8* p) {
    Group g;
    for (usize i = 0; i < GROUP_WIDTH; ++i) g.bytes_[i] = p[i];
    return g;
  }
  BitMask match_byte(u8 b) const {
    return collect([b](u8 c) { return c == b; });
  }
  BitMask match_empty() const { return match_byte(EMPTY); }
  BitMask match_empty_or_deleted() const {
    return collect([](u8 c) { return !is_full(c); });
  }
  BitMask match_full() const { return collect(is_full); }

 private:
  template <class P>
  BitMask collect(P pred) const {
    u32 bits = 0;
    for (usize i = 0; i < GROUP_WIDTH; ++i) bits |= u32{pred(bytes_[i])} << i;
    return BitMask(bits);
  }
  u8 bytes_[GROUP_WIDTH];
};
#endif

}  // namespace quon::alloc::collections::hash_table
