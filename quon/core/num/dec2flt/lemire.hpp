// The Eisel–Lemire step: the float nearest w * 10^q from a 128-bit
// approximation of 5^q, or "undecided" when the approximation is too coarse.
#pragma once

#include "quon/config.hpp"
#include "quon/core/num/dec2flt/common.hpp"
#include "quon/core/num/dec2flt/raw_float.hpp"
#include "quon/core/num/dec2flt/table.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/str/view.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::num::dec2flt::lemire {

// floor(q * log2(10)) + 63, exact for |q| < 1400 or so.
constexpr i32 power(i32 q) { return ((217706 * q) >> 16) + 63; }

struct Product {
  u64 lo;
  u64 hi;
};

QUON_INLINE Product full_multiplication(u64 a, u64 b) {
  u128 r = static_cast<u128>(a) * b;
  return {static_cast<u64>(r), static_cast<u64>(r >> 64)};
}

// The high 128 bits of w times 5^q's table entry, as far as the top
// `precision` bits need: the low half of the entry is used only when the
// truncated part might carry into them.
// Panics: q outside the table (never, for the callers here).
inline Product compute_product_approx(i64 q, u64 w, usize precision) {
  u64 mask = precision < 64 ? 0xFFFFFFFFFFFFFFFF >> precision : 0xFFFFFFFFFFFFFFFF;
  usize index = static_cast<usize>(q - table::SMALLEST_POWER_OF_FIVE);
  auto entries =
      Slice<const u64[2]>::from_raw_parts(table::POWER_OF_FIVE_128, table::POWER_OF_FIVE_COUNT);
  const u64(&entry)[2] = entries[index];
  Product first = full_multiplication(w, entry[0]);
  if ((first.hi & mask) == mask) {
    Product second = full_multiplication(w, entry[1]);
    first.lo += second.hi;
    if (second.hi > first.lo) ++first.hi;
  }
  return first;
}

// The float nearest w * 10^q as mantissa and biased exponent; e = -1 when
// the product cannot decide the rounding (the caller then falls back to the
// exact method). Zero and infinity come out as e = 0 and the infinite power.
template <ParsableFloat F>
BiasedFp compute_float(i64 q, u64 w) {
  using R = RawFloat<F>;
  constexpr i32 m = R::MANTISSA_EXPLICIT_BITS;
  const BiasedFp fp_zero = BiasedFp::zero_pow2(0);
  const BiasedFp fp_inf = BiasedFp::zero_pow2(R::INFINITE_POWER);
  const BiasedFp fp_error = BiasedFp::zero_pow2(-1);

  if (w == 0 || q < R::SMALLEST_POWER_OF_TEN) return fp_zero;
  if (q > R::LARGEST_POWER_OF_TEN) return fp_inf;
  i32 lz = __builtin_clzll(w);
  w <<= lz;
  Product p = compute_product_approx(q, w, m + 3);
  // All ones below: the neglected part of 5^q may carry into the result.
  // That matters only where 5^q is inexact in 64 bits but exact in 128.
  if (p.lo == 0xFFFFFFFFFFFFFFFF && !(q >= -27 && q <= 55)) return fp_error;

  i32 upperbit = static_cast<i32>(p.hi >> 63);
  u64 mantissa = p.hi >> (upperbit + 64 - m - 3);
  i32 power2 = power(static_cast<i32>(q)) + upperbit - lz - R::MINIMUM_EXPONENT;
  if (power2 <= 0) {
    // Subnormal or zero: shift into place and round half up (no decimal with
    // a 64-bit mantissa lies exactly halfway between two subnormals).
    if (-power2 + 1 >= 64) return fp_zero;
    mantissa >>= -power2 + 1;
    mantissa += mantissa & 1;
    mantissa >>= 1;
    // Rounding up may have made the smallest normal.
    power2 = mantissa >= (u64(1) << m) ? 1 : 0;
    return {mantissa, power2};
  }
  // A product that looks exactly halfway is a real tie only where ties can
  // exist; then round to even instead of up.
  if (p.lo <= 1 && q >= R::MIN_EXPONENT_ROUND_TO_EVEN && q <= R::MAX_EXPONENT_ROUND_TO_EVEN &&
      (mantissa & 3) == 1 && (mantissa << (upperbit + 64 - m - 3)) == p.hi)
    mantissa &= ~u64(1);
  mantissa += mantissa & 1;
  mantissa >>= 1;
  if (mantissa >= (u64(2) << m)) {
    mantissa = u64(1) << m;
    ++power2;
  }
  mantissa &= ~(u64(1) << m);
  if (power2 >= R::INFINITE_POWER) return fp_inf;
  return {mantissa, power2};
}

}  // namespace quon::core::num::dec2flt::lemire
