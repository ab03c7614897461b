// Part of quon/core/num/flt2dec.hpp: Grisu, digits by 64-bit arithmetic on
// the value scaled by a cached power of ten. It declines the few values whose
// digits it cannot prove; the `_opt` forms report that, the others then ask
// Dragon.
#pragma once

#include "quon/config.hpp"
#include "quon/core/num/diy_float.hpp"
#include "quon/core/num/flt2dec/digits.hpp"

namespace quon::core::num::flt2dec::strategy::grisu {

// f * 2^e nearest to 10^k.
struct CachedPower {
  u64 f;
  i16 e;
  i16 k;
};
inline constexpr usize CACHED_POW10_LEN = 81;
inline constexpr i16 CACHED_POW10_FIRST_E = -1087;
inline constexpr i16 CACHED_POW10_LAST_E = 1039;
// k from -308 to 332 in steps of 8.
QUON_EXPORT extern const CachedPower CACHED_POW10[CACHED_POW10_LEN];

struct ScaledPower {
  i16 k;  // the power is 10^k
  diy_float::Fp power;
};
// The cached power whose exponent lies in [lo, hi] (the window the callers
// ask for always holds one). Panics: the index is beyond the table.
QUON_EXPORT ScaledPower cached_power(i16 lo, i16 hi);

struct Pow10 {
  u8 n;
  u32 pow;  // 10^n
};
// The largest 10^n <= x with n <= 9; (0, 1) for x below 10.
QUON_EXPORT Pow10 max_pow10_no_more_than(u32 x);

QUON_EXPORT Option<Digits> format_shortest_opt(const decoder::Decoded& d, Slice<u8> buf);
QUON_EXPORT Option<Digits> format_exact_opt(const decoder::Decoded& d, Slice<u8> buf, i16 limit);
QUON_EXPORT Digits format_shortest(const decoder::Decoded& d, Slice<u8> buf);
QUON_EXPORT Digits format_exact(const decoder::Decoded& d, Slice<u8> buf, i16 limit);

}  // namespace quon::core::num::flt2dec::strategy::grisu
