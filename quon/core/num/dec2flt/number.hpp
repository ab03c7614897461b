// `Number`: a decimal literal as the syntax parser found it, and the fast
// path that converts it with one exact float operation when it can.
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/num/dec2flt/raw_float.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::num::dec2flt::number {

inline constexpr u64 INT_POW10[16] = {1,
                                      10,
                                      100,
                                      1000,
                                      10000,
                                      100000,
                                      1000000,
                                      10000000,
                                      100000000,
                                      1000000000,
                                      10000000000,
                                      100000000000,
                                      1000000000000,
                                      10000000000000,
                                      100000000000000,
                                      1000000000000000};

// The value mantissa * 10^exponent. With `many_digits`, the literal had more
// than 19 significant digits: `mantissa` holds the first 19 and the true
// value lies in [mantissa, mantissa + 1) * 10^exponent.
struct Number {
  i64 exponent;
  u64 mantissa;
  bool negative;
  bool many_digits;

  constexpr bool operator==(const Number&) const = default;

  // The nearest `F` when one exact multiplication or division gives it: the
  // mantissa fits the significand and the power of ten is exact (or becomes
  // exact once some of it is moved into the mantissa). `None` otherwise.
  template <ParsableFloat F>
  Option<F> try_fast_path() const {
    using R = RawFloat<F>;
    if (!(R::MIN_EXPONENT_FAST_PATH <= exponent &&
          exponent <= R::MAX_EXPONENT_DISGUISED_FAST_PATH &&
          mantissa <= R::MAX_MANTISSA_FAST_PATH && !many_digits))
      return None;
    F value;
    if (exponent <= R::MAX_EXPONENT_FAST_PATH) {
      value = R::from_u64(mantissa);
      value = exponent < 0 ? value / R::pow10_fast_path(static_cast<usize>(-exponent))
                           : value * R::pow10_fast_path(static_cast<usize>(exponent));
    } else {
      u64 shifted;
      if (__builtin_mul_overflow(mantissa, INT_POW10[exponent - R::MAX_EXPONENT_FAST_PATH],
                                 &shifted) ||
          shifted > R::MAX_MANTISSA_FAST_PATH)
        return None;
      value = R::from_u64(shifted) * R::pow10_fast_path(R::MAX_EXPONENT_FAST_PATH);
    }
    return Some(negative ? -value : value);
  }
};

}  // namespace quon::core::num::dec2flt::number

namespace quon::core::num::dec2flt {
using number::Number;
}

namespace quon::core::fmt {
template <>
struct Debug<core::num::dec2flt::Number> {
  static Result fmt(const core::num::dec2flt::Number& n, Formatter& f) {
    return f.debug_struct_field4_finish("Number", "exponent", n.exponent, "mantissa", n.mantissa,
                                        "negative", n.negative, "many_digits", n.many_digits);
  }
};
}  // namespace quon::core::fmt
