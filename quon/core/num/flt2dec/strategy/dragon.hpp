// Part of quon/core/num/flt2dec.hpp: Dragon, digits by exact big-integer
// arithmetic. Slow, always right; the fallback of Grisu.
#pragma once

#include "quon/config.hpp"
#include "quon/core/num/bignum.hpp"
#include "quon/core/num/flt2dec/digits.hpp"

namespace quon::core::num::flt2dec::strategy::dragon {

using bignum::Big32x40;

inline constexpr u32 POW10[10] = {1,      10,      100,      1000,      10000,
                                  100000, 1000000, 10000000, 100000000, 1000000000};
inline constexpr u32 TWOPOW10[10] = {2,      20,      200,      2000,      20000,
                                     200000, 2000000, 20000000, 200000000, 2000000000};

// 10^n as little-endian 32-bit digits.
template <usize LEN>
struct BigPow10 {
  u32 digits[LEN];
  constexpr Slice<const u32> slice() const { return Slice<const u32>(digits); }
};

namespace detail {
template <usize LEN>
consteval BigPow10<LEN> pow10_digits(usize n) {
  BigPow10<LEN> p{};
  u32(&d)[LEN] = p.digits;
  d[0] = 1;
  for (usize i = 0; i < n; ++i) {
    u64 carry = 0;
    for (u32& x : d) {
      u64 v = u64(x) * 10 + carry;
      x = static_cast<u32>(v);
      carry = v >> 32;
    }
  }
  return p;
}
}  // namespace detail

inline constexpr auto POW10TO16 = detail::pow10_digits<2>(16);
inline constexpr auto POW10TO32 = detail::pow10_digits<4>(32);
inline constexpr auto POW10TO64 = detail::pow10_digits<7>(64);
inline constexpr auto POW10TO128 = detail::pow10_digits<14>(128);
inline constexpr auto POW10TO256 = detail::pow10_digits<27>(256);

// Panics at `loc` unless `d` is what both strategies assume: non-zero
// mantissa and half-distances, and an interval that fits in a u64.
void check_decoded(const decoder::Decoded& d, Location loc = {});

// x * 10^n, n below 512.
QUON_EXPORT Big32x40& mul_pow10(Big32x40& x, usize n);

QUON_EXPORT Digits format_shortest(const decoder::Decoded& d, Slice<u8> buf);
QUON_EXPORT Digits format_exact(const decoder::Decoded& d, Slice<u8> buf, i16 limit);

}  // namespace quon::core::num::flt2dec::strategy::dragon
