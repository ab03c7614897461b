// Pieces shared by the stages of decimal-to-float conversion: the result
// being built (`BiasedFp`) and byte-level digit helpers.
#pragma once

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::num::dec2flt::common {

// A float under construction: mantissa `f` without the hidden bit and biased
// binary exponent `e`. A negative `e` means the stage could not decide.
struct BiasedFp {
  u64 f;
  i32 e;

  static constexpr BiasedFp zero_pow2(i32 e) { return {0, e}; }
  constexpr bool operator==(const BiasedFp&) const = default;
};

constexpr bool is_digit(u8 b) { return static_cast<u8>(b - '0') < 10; }

// Eight bytes as a little-endian word.
QUON_INLINE u64 read_u64(const u8* p) {
  u64 v;
  __builtin_memcpy(&v, p, 8);
  return v;
}
QUON_INLINE void write_u64(u8* p, u64 v) { __builtin_memcpy(p, &v, 8); }

// True when all eight bytes of `v` are ASCII digits: in every lane both
// b + 0x46 and b - 0x30 stay below 0x80.
constexpr bool is_8digits(u64 v) {
  u64 a = v + 0x4646464646464646;
  u64 b = v - 0x3030303030303030;
  return ((a | b) & 0x8080808080808080) == 0;
}

// The number written by eight ASCII digits (first digit in the lowest byte),
// folding pairs, then quads, then halves with three multiplications.
constexpr u32 parse_8digits(u64 v) {
  constexpr u64 MASK = 0x000000FF000000FF;
  constexpr u64 MUL1 = 0x000F424000000064;  // 100 + (1000000 << 32)
  constexpr u64 MUL2 = 0x0000271000000001;  // 1 + (10000 << 32)
  v -= 0x3030303030303030;
  v = v * 10 + (v >> 8);
  u64 v1 = (v & MASK) * MUL1;
  u64 v2 = ((v >> 16) & MASK) * MUL2;
  return static_cast<u32>((v1 + v2) >> 32);
}

}  // namespace quon::core::num::dec2flt::common

namespace quon::core::num::dec2flt {
using common::BiasedFp;
}
