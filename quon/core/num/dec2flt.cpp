/*
 * Converts text in stages of rising cost: syntax parse, one exact float operation, 128-bit
 * approximation, then the exact decimal method. Each numeric stage runs only if the one before it
 * left the result open.
 */
#include "quon/core/num/dec2flt.hpp"

#include "quon/core/num/dec2flt/lemire.hpp"
#include "quon/core/num/dec2flt/number.hpp"
#include "quon/core/num/dec2flt/parse.hpp"
#include "quon/core/num/dec2flt/slow.hpp"

namespace quon::core::num::dec2flt {

template <ParsableFloat F>
Result<F, ParseFloatError> dec2flt(Str text) {
  Slice<const u8> s = text.as_bytes();
  if (s.is_empty()) return Err(pfe_empty());
  bool negative = s.as_ptr()[0] == '-';
  if (negative || s.as_ptr()[0] == '+') s = s.slice_from(1);
  // A lone "-" or "+" ends here, so the parsers get at least one byte.
  if (s.is_empty()) return Err(pfe_invalid());

  Option<Number> parsed = parse::parse_number(s, negative);
  if (parsed.is_none()) {
    Option<F> special = parse::parse_inf_nan<F>(s, negative);
    if (special.is_none()) return Err(pfe_invalid());
    return Ok(special.unwrap_unchecked());
  }
  const Number& num = parsed.unwrap_unchecked();
  Option<F> fast = num.try_fast_path<F>();
  // The fast path has already applied the sign; negating again would undo it.
  if (fast.is_some()) return Ok(fast.unwrap_unchecked());

  BiasedFp fp = lemire::compute_float<F>(num.exponent, num.mantissa);
  // With digits cut off the value lies in [mantissa, mantissa + 1): the
  // product is good only when both ends round to the same float.
  if (num.many_digits && fp.e >= 0 &&
      fp != lemire::compute_float<F>(num.exponent, num.mantissa + 1))
    fp.e = -1;
  // Rereads the unsigned text, since `num.mantissa` may lack digits past the nineteenth.
  if (fp.e < 0) fp = slow::parse_long_mantissa<F>(s);

  F value = biased_fp_to_float<F>(fp);
  // `fp` carries magnitude only, so the sign goes on last.
  return Ok(negative ? -value : value);
}

template QUON_EXPORT Result<float, ParseFloatError> dec2flt<float>(Str);
template QUON_EXPORT Result<double, ParseFloatError> dec2flt<double>(Str);

}  // namespace quon::core::num::dec2flt
