// The exact fallback: the float nearest a decimal literal by shifting a
// `Decimal` by powers of two until it lies in [1/2, 1), then rounding.
#pragma once

#include "quon/core/num/dec2flt/common.hpp"
#include "quon/core/num/dec2flt/decimal.hpp"
#include "quon/core/num/dec2flt/raw_float.hpp"
#include "quon/core/str/view.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::num::dec2flt::slow {

// The float nearest the literal `span` (accepted by `parse_number`, sign
// removed), correctly rounded with ties to even.
template <ParsableFloat F>
BiasedFp parse_long_mantissa(Slice<const u8> span) {
  using R = RawFloat<F>;
  constexpr usize MAX_SHIFT = 60;
  // floor(n * log2(10)): the largest shift that keeps a value with n digits
  // before the point at 1 or more.
  constexpr u8 POWERS[19] = {0,  3,  6,  9,  13, 16, 19, 23, 26, 29,
                             33, 36, 39, 43, 46, 49, 53, 56, 59};
  auto get_shift = [&](usize n) -> usize { return n < 19 ? POWERS[n] : MAX_SHIFT; };
  const BiasedFp fp_zero = BiasedFp::zero_pow2(0);
  const BiasedFp fp_inf = BiasedFp::zero_pow2(R::INFINITE_POWER);

  Decimal d = decimal::parse_decimal(span);
  // Below 10^-324 (1e-325 < half the smallest double) or from 10^310 on,
  // nothing but zero or infinity is possible.
  if (d.digit_count == 0 || d.point_pos < -324) return fp_zero;
  if (d.point_pos >= 310) return fp_inf;

  i32 exp2 = 0;
  while (d.point_pos > 0) {
    usize shift = get_shift(static_cast<usize>(d.point_pos));
    d.right_shift(shift);
    if (d.point_pos < -Decimal::DECIMAL_POINT_RANGE) return fp_zero;
    exp2 += static_cast<i32>(shift);
  }
  while (d.point_pos <= 0) {
    usize shift;
    if (d.point_pos == 0) {
      if (d.digits[0] >= 5) break;
      shift = d.digits[0] < 2 ? 2 : 1;
    } else {
      shift = get_shift(static_cast<usize>(-d.point_pos));
    }
    d.left_shift(shift);
    if (d.point_pos > Decimal::DECIMAL_POINT_RANGE) return fp_inf;
    exp2 -= static_cast<i32>(shift);
  }
  // The value is in [1/2, 1); the float format wants [1, 2).
  --exp2;
  while (R::MINIMUM_EXPONENT + 1 > exp2) {
    usize n = static_cast<usize>(R::MINIMUM_EXPONENT + 1 - exp2);
    if (n > MAX_SHIFT) n = MAX_SHIFT;
    d.right_shift(n);
    exp2 += static_cast<i32>(n);
  }
  if (exp2 - R::MINIMUM_EXPONENT >= R::INFINITE_POWER) return fp_inf;

  constexpr i32 m = R::MANTISSA_EXPLICIT_BITS;
  d.left_shift(m + 1);
  u64 mantissa = d.round();
  if (mantissa >= (u64(1) << (m + 1))) {
    // Rounding carried into a new bit: shift back by one.
    d.right_shift(1);
    ++exp2;
    mantissa = d.round();
    if (exp2 - R::MINIMUM_EXPONENT >= R::INFINITE_POWER) return fp_inf;
  }
  i32 power2 = exp2 - R::MINIMUM_EXPONENT;
  if (mantissa < (u64(1) << m)) --power2;  // subnormal
  mantissa &= (u64(1) << m) - 1;
  return {mantissa, power2};
}

}  // namespace quon::core::num::dec2flt::slow
