/*
 * Turns a float or double into decimal or exponential text and sends it through the caller's
 * Formatter. Formatting runs in two steps: `display`, `debug` and `exponential` read the
 * formatter's precision and sign options, then hand over to one of four workers, exact or shortest
 * digits in decimal or exponential form. Each worker supplies stack buffers to `flt2dec` and gives
 * the resulting parts to the formatter for padding. The exported templates at the end forward to
 * these internal functions. No state outlives a call.
 */
#include "quon/core/fmt/float_.hpp"

#include "quon/core/num/flt2dec.hpp"

namespace quon::core::fmt::float_ {

namespace {

namespace flt2dec = core::num::flt2dec;
namespace grisu = core::num::flt2dec::strategy::grisu;
using core::num::fmt::Part;
using flt2dec::Sign;

// Enough for every exact digit of a `double` (and so of a `float`).
constexpr usize EXACT_BUF_LEN = 1024;
static_assert(flt2dec::estimate_max_buf_len(-1077) <= EXACT_BUF_LEN);

// A minus sign needs no flag; `+` is added to the choice only when the placeholder asked for it,
// as in `{:+}`.
Sign sign_of(const Formatter& f) { return f.sign_plus() ? Sign::MinusPlus : Sign::Minus; }

// Kept apart so that a caller pays only for the stack of the path it takes.
template <class F>
[[gnu::noinline]] Result decimal_exact(Formatter& f, F v, Sign sign, usize precision) {
  u8 buf[EXACT_BUF_LEN];
  Part parts[4];
  // The formatted result is consumed within this expression, while `buf` and `parts` are still
  // alive; it must not be returned or stored.
  return f.pad_formatted_parts(
      flt2dec::to_exact_fixed_str(grisu::format_exact, v, sign, precision, buf, parts));
}
template <class F>
[[gnu::noinline]] Result decimal_shortest(Formatter& f, F v, Sign sign, usize min_precision) {
  // Shortest output is bounded by the significant digits of the type, so this path avoids the
  // large exact buffer.
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  Part parts[4];
  return f.pad_formatted_parts(
      flt2dec::to_shortest_str(grisu::format_shortest, v, sign, min_precision, buf, parts));
}
template <class F>
[[gnu::noinline]] Result exponential_exact(Formatter& f, F v, Sign sign, usize ndigits,
                                           bool upper) {
  u8 buf[EXACT_BUF_LEN];
  Part parts[6];
  return f.pad_formatted_parts(
      flt2dec::to_exact_exp_str(grisu::format_exact, v, sign, ndigits, upper, buf, parts));
}
template <class F>
[[gnu::noinline]] Result exponential_shortest(Formatter& f, F v, Sign sign, bool upper) {
  u8 buf[flt2dec::MAX_SIG_DIGITS];
  Part parts[6];
  return f.pad_formatted_parts(
      flt2dec::to_shortest_exp_str(grisu::format_shortest, v, sign, 0, 0, upper, buf, parts));
}

template <class F>
Result display(Formatter& f, F v) {
  Option<usize> precision = f.precision();
  if (precision.is_some()) return decimal_exact(f, v, sign_of(f), precision.unwrap_unchecked());
  return decimal_shortest(f, v, sign_of(f), 0);
}

template <class F>
Result debug(Formatter& f, F v) {
  Option<usize> precision = f.precision();
  if (precision.is_some()) return decimal_exact(f, v, sign_of(f), precision.unwrap_unchecked());
  // Tested only after the precision: an explicit one, as in `{:.1?}`, keeps decimal form whatever
  // the size of the value.
  if (already_rounded_value_should_use_exponential(v))
    return exponential_shortest(f, v, sign_of(f), false);
  // At least one digit follows the point, so 1.0 prints as "1.0" here but as "1" through
  // `display`, which passes 0.
  return decimal_shortest(f, v, sign_of(f), 1);
}

template <class F>
Result exponential(Formatter& f, F v, bool upper) {
  Option<usize> precision = f.precision();
  if (precision.is_none()) return exponential_shortest(f, v, sign_of(f), upper);
  // One digit before the point and `precision` after it; the largest
  // precision saturates rather than wrapping to no digits.
  usize p = precision.unwrap_unchecked();
  usize ndigits = p == static_cast<usize>(-1) ? p : p + 1;
  // `ndigits` counts all significant digits: `{:.2e}` gives p = 2 and ndigits = 3, so 1234.5
  // prints as 1.23e3.
  return exponential_exact(f, v, sign_of(f), ndigits, upper);
}

}  // namespace

template <Float F>
Result float_to_decimal_common_exact(Formatter& f, F v, Sign sign, usize precision) {
  return decimal_exact(f, v, sign, precision);
}
template <Float F>
Result float_to_decimal_common_shortest(Formatter& f, F v, Sign sign, usize min_precision) {
  return decimal_shortest(f, v, sign, min_precision);
}
// Takes the total digit count as given; unlike `float_to_exponential_common`, it adds nothing for
// the digit before the point.
template <Float F>
Result float_to_exponential_common_exact(Formatter& f, F v, Sign sign, usize ndigits, bool upper) {
  return exponential_exact(f, v, sign, ndigits, upper);
}
template <Float F>
Result float_to_exponential_common_shortest(Formatter& f, F v, Sign sign, bool upper) {
  return exponential_shortest(f, v, sign, upper);
}
template <Float F>
Result float_to_decimal_display(Formatter& f, F v) {
  return display(f, v);
}
template <Float F>
Result float_to_general_debug(Formatter& f, F v) {
  return debug(f, v);
}
template <Float F>
Result float_to_exponential_common(Formatter& f, F v, bool upper) {
  return exponential(f, v, upper);
}

// The template bodies are visible only in this source file, so other files can link only to the
// instances listed here. A new exported template needs its own line.
#define QUON_FLOAT_INSTANCES(F)                                                           \
  template Result float_to_decimal_common_exact<F>(Formatter&, F, Sign, usize);           \
  template Result float_to_decimal_common_shortest<F>(Formatter&, F, Sign, usize);        \
  template Result float_to_exponential_common_exact<F>(Formatter&, F, Sign, usize, bool); \
  template Result float_to_exponential_common_shortest<F>(Formatter&, F, Sign, bool);     \
  template Result float_to_decimal_display<F>(Formatter&, F);                             \
  template Result float_to_general_debug<F>(Formatter&, F);                               \
  template Result float_to_exponential_common<F>(Formatter&, F, bool);
// float keeps its own instance because widening would change the shortest digits: 0.1f would print
// as 0.10000000149011612.
QUON_FLOAT_INSTANCES(float)
QUON_FLOAT_INSTANCES(double)
#undef QUON_FLOAT_INSTANCES

}  // namespace quon::core::fmt::float_
