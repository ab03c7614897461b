// Formatting of `float` and `double`: Display (`{}`), Debug (`{:?}`) and the
// exponent forms (`{:e}`, `{:E}`).
//
//     format("{}|{:?}|{:e}|{:.2}|{:.1e}"_f, 0.1 + 0.2, 1e16, 1234.5, 0.125, 9.99);
//     // "0.30000000000000004|1e16|1.2345e3|0.12|1.0e1"
//
// Without a precision the output is the shortest that reads back to the same
// value; with one it is exact, rounded half to even on the binary value.
// Display never uses an exponent; Debug switches to one below 1e-4 and from
// 1e16 on, and always shows a point otherwise ("1.0"). NaN prints "NaN"
// unsigned, even under `{:+}`. Sign, width, fill and zero padding behave as
// for integers. `float` is a keyword, so the module is `fmt::float_`.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt/formatter.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::num::flt2dec {
enum class Sign : u8;
}

namespace quon::core::fmt {

namespace float_ {

template <class F>
concept Float = ::std::same_as<F, float> || ::std::same_as<F, double>;

// Whether shortest Debug output uses the exponent form: |v| >= 1e16 or
// 0 < |v| < 1e-4, compared in the value's own type. False for NaN.
template <Float F>
constexpr bool already_rounded_value_should_use_exponential(F v) {
  F abs = v < 0 ? -v : v;
  return (abs != F(0) && abs < F(1e-4)) || abs >= F(1e16);
}

// The helpers each interface picks from, one per mode and layout; each keeps
// its digit buffer on its own stack. Defined for `float` and `double`.
// `precision` digits after the point.
template <Float F>
QUON_EXPORT Result float_to_decimal_common_exact(Formatter& f, F v, core::num::flt2dec::Sign sign,
                                                 usize precision);
// Shortest digits, at least `min_precision` after the point.
template <Float F>
QUON_EXPORT Result float_to_decimal_common_shortest(Formatter& f, F v,
                                                    core::num::flt2dec::Sign sign,
                                                    usize min_precision);
// `ndigits` significant digits in exponent form.
template <Float F>
QUON_EXPORT Result float_to_exponential_common_exact(Formatter& f, F v,
                                                     core::num::flt2dec::Sign sign, usize ndigits,
                                                     bool upper);
template <Float F>
QUON_EXPORT Result float_to_exponential_common_shortest(Formatter& f, F v,
                                                        core::num::flt2dec::Sign sign, bool upper);

// The interfaces: the sign from `sign_plus`, the mode from the precision.
template <Float F>
QUON_EXPORT Result float_to_decimal_display(Formatter& f, F v);
template <Float F>
QUON_EXPORT Result float_to_general_debug(Formatter& f, F v);
template <Float F>
QUON_EXPORT Result float_to_exponential_common(Formatter& f, F v, bool upper);

}  // namespace float_

template <float_::Float F>
struct Display<F> {
  static Result fmt(F v, Formatter& f) { return float_::float_to_decimal_display(f, v); }
};
template <float_::Float F>
struct Debug<F> {
  static Result fmt(F v, Formatter& f) { return float_::float_to_general_debug(f, v); }
};
template <float_::Float F>
struct LowerExp<F> {
  static Result fmt(F v, Formatter& f) { return float_::float_to_exponential_common(f, v, false); }
};
template <float_::Float F>
struct UpperExp<F> {
  static Result fmt(F v, Formatter& f) { return float_::float_to_exponential_common(f, v, true); }
};

}  // namespace quon::core::fmt
