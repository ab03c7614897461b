// `flt2dec`: binary floats to decimal digits, laid out as number parts for
// `Formatter::pad_formatted_parts`. Nothing here allocates.
//
//     u8 buf[flt2dec::MAX_SIG_DIGITS];
//     fmt::Part parts[4];
//     fmt::Formatted out = flt2dec::to_shortest_str(flt2dec::strategy::grisu::format_shortest, 0.3,
//                                                   flt2dec::Sign::Minus, 0, buf, parts);
//     // "0.3" as [Copy("0."), Zero(0), Copy("3")]
//
// The value is decoded into an integer interval (decoder.hpp); a strategy
// makes its digits, shortest (the fewest that read back) or exact (correctly
// rounded, ties to even); the layout functions place the point or exponent.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/num/flt2dec/decoder.hpp"
#include "quon/core/num/flt2dec/digits.hpp"
#include "quon/core/num/flt2dec/estimator.hpp"
#include "quon/core/num/flt2dec/strategy/dragon.hpp"
#include "quon/core/num/flt2dec/strategy/grisu.hpp"
#include "quon/core/num/fmt.hpp"

namespace quon::core::num::flt2dec {

using decoder::decode;
using decoder::Decoded;
using decoder::FullDecoded;
using fmt::Formatted;
using fmt::Part;

enum class Sign : u8 {
  Minus,      // "-" for negative values, nothing otherwise
  MinusPlus,  // "-" or "+"
};

// The sign text: "" for NaN whatever its bit, else "-" when negative and "+"
// for `MinusPlus`.
constexpr Str determine_sign(Sign sign, const FullDecoded& decoded, bool negative) {
  if (decoded.kind == FullDecoded::Kind::Nan) return "";
  if (negative) return "-";
  return sign == Sign::MinusPlus ? Str("+") : Str("");
}

// Bytes enough for every exact digit of a value with binary exponent `exp`.
constexpr usize estimate_max_buf_len(i16 exp) {
  return 21 + (static_cast<usize>(exp < 0 ? -12 * i32(exp) : 5 * i32(exp)) >> 4);
}

// Digits 0.d1...dn * 10^k with the point placed and at least `frac_digits`
// digits after it (no point when none are asked and the value is whole).
// Panics: `digits` empty or starting with "0", or fewer than 4 parts.
QUON_EXPORT Slice<const Part> digits_to_dec_str(Slice<const u8> digits, i16 k, usize frac_digits,
                                                Slice<Part> parts);
// Digits in exponent form "d.ddde-x", padded with zeros to `min_digits`.
// Panics: `digits` empty or starting with "0", or fewer than 6 parts.
QUON_EXPORT Slice<const Part> digits_to_exp_str(Slice<const u8> digits, i16 k, usize min_digits,
                                                bool upper, Slice<Part> parts);

// The forms below on a value already decoded (`negative` is its sign bit);
// the templates after them decode first.
namespace imp {
QUON_EXPORT Formatted to_shortest_str(ShortestStrategy strategy, bool negative,
                                      const FullDecoded& v, Sign sign, usize frac_digits,
                                      Slice<u8> buf, Slice<Part> parts);
QUON_EXPORT Formatted to_shortest_exp_str(ShortestStrategy strategy, bool negative,
                                          const FullDecoded& v, Sign sign, i16 dec_lo, i16 dec_hi,
                                          bool upper, Slice<u8> buf, Slice<Part> parts);
QUON_EXPORT Formatted to_exact_exp_str(ExactStrategy strategy, bool negative, const FullDecoded& v,
                                       Sign sign, usize ndigits, bool upper, Slice<u8> buf,
                                       Slice<Part> parts);
QUON_EXPORT Formatted to_exact_fixed_str(ExactStrategy strategy, bool negative,
                                         const FullDecoded& v, Sign sign, usize frac_digits,
                                         Slice<u8> buf, Slice<Part> parts);
}  // namespace imp

// Shortest digits in decimal layout with at least `frac_digits` after the
// point. Panics: `buf` below MAX_SIG_DIGITS, `parts` below 4.
template <decoder::Float F>
Formatted to_shortest_str(ShortestStrategy strategy, F v, Sign sign, usize frac_digits,
                          Slice<u8> buf, Slice<Part> parts) {
  auto [negative, full] = decode(v);
  return imp::to_shortest_str(strategy, negative, full, sign, frac_digits, buf, parts);
}

// Shortest digits, in decimal layout when the visible exponent x (the
// exponent form's) has dec_lo <= x < dec_hi, else in exponent form.
// Panics: `buf` below MAX_SIG_DIGITS, `parts` below 6, dec_lo > dec_hi.
template <decoder::Float F>
Formatted to_shortest_exp_str(ShortestStrategy strategy, F v, Sign sign, i16 dec_lo, i16 dec_hi,
                              bool upper, Slice<u8> buf, Slice<Part> parts) {
  auto [negative, full] = decode(v);
  return imp::to_shortest_exp_str(strategy, negative, full, sign, dec_lo, dec_hi, upper, buf,
                                  parts);
}

// `ndigits` significant digits in exponent form. Panics: `ndigits` is zero,
// `parts` below 6, `buf` shorter than both `ndigits` and the value's
// `estimate_max_buf_len`.
template <decoder::Float F>
Formatted to_exact_exp_str(ExactStrategy strategy, F v, Sign sign, usize ndigits, bool upper,
                           Slice<u8> buf, Slice<Part> parts) {
  auto [negative, full] = decode(v);
  return imp::to_exact_exp_str(strategy, negative, full, sign, ndigits, upper, buf, parts);
}

// Exactly `frac_digits` digits after the point. Panics: `parts` below 4,
// `buf` shorter than the value's `estimate_max_buf_len`.
template <decoder::Float F>
Formatted to_exact_fixed_str(ExactStrategy strategy, F v, Sign sign, usize frac_digits,
                             Slice<u8> buf, Slice<Part> parts) {
  auto [negative, full] = decode(v);
  return imp::to_exact_fixed_str(strategy, negative, full, sign, frac_digits, buf, parts);
}

}  // namespace quon::core::num::flt2dec

namespace quon::core::fmt {
template <>
struct Debug<core::num::flt2dec::Sign> {
  static Result fmt(core::num::flt2dec::Sign s, Formatter& f) {
    return f.write_str(s == core::num::flt2dec::Sign::Minus ? Str("Minus") : Str("MinusPlus"));
  }
};
}  // namespace quon::core::fmt
