// Part of quon/core/num/flt2dec.hpp: the decimal exponent of a value, from
// its bit length.
#pragma once

#include "quon/core/primitive.hpp"

namespace quon::core::num::flt2dec::estimator {

// k with 10^(k-1) < mant * 2^exp <= 10^(k+1): never too large, at most one
// too small. `mant` must not be zero.
constexpr i16 estimate_scaling_factor(u64 mant, i16 exp) {
  // 2^(nbits-1) < mant <= 2^nbits
  i64 nbits = mant == 1 ? 0 : 64 - __builtin_clzll(mant - 1);
  // 1292913986 = floor(2^32 * log10(2)); the shift floors negative products too.
  return static_cast<i16>(((nbits + exp) * 1292913986) >> 32);
}

}  // namespace quon::core::num::flt2dec::estimator
