// The syntax of decimal float literals and of the special values.
//
//     Option<Number> n = parse::parse_number(Str("12.5e3").as_bytes(), false);
//     // Some: mantissa 125, exponent 2
//
// A literal is digits, optionally "." and more digits (at least one digit in
// all), then optionally "e" or "E", an optional sign and at least one digit.
// The sign of the whole literal has been removed by the caller.
#pragma once

#include "quon/config.hpp"
#include "quon/core/num/dec2flt/common.hpp"
#include "quon/core/num/dec2flt/number.hpp"
#include "quon/core/num/dec2flt/raw_float.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/view.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::num::dec2flt::parse {

// The smallest 19-digit number: a mantissa below it can take one more digit.
inline constexpr u64 MIN_19DIGIT_INT = 1000000000000000000;

// Exponent digits stop accumulating once the value reaches this: beyond
// 65536 every value is zero or infinite, and adding the text's length keeps
// that true however many digits shift the decimal point back.
constexpr i64 exponent_limit(usize text_len) { return 0x10000 + static_cast<i64>(text_len); }

// Digits from `[p, end)` into `mantissa` while it is below MIN_19DIGIT_INT.
QUON_INLINE const u8* parse_19digits(const u8* p, const u8* end, u64& mantissa) {
  // Below 10^11, eight more digits stay below 10^19 and the digit-wise loop
  // could not stop among them: take them as one block.
  while (end - p >= 8 && mantissa < 100000000000) {
    u64 block = common::read_u64(p);
    if (!common::is_8digits(block)) break;
    mantissa = mantissa * 100000000 + common::parse_8digits(block);
    p += 8;
  }
  while (p != end && common::is_digit(*p) && mantissa < MIN_19DIGIT_INT) {
    mantissa = mantissa * 10 + (*p - '0');
    ++p;
  }
  return p;
}

// The number `span` spells, or `None` unless all of it is a decimal literal.
// Inline: this is the float parser's hot path.
inline Option<Number> parse_number(Slice<const u8> span, bool negative) {
  using common::is_digit;
  const u8* const start = span.as_ptr();
  const u8* const end = start + span.len();
  const u8* p = start;

  // The mantissa may wrap around here; more than 19 digits are re-read below.
  u64 mantissa = 0;
  while (p != end && is_digit(*p)) {
    mantissa = mantissa * 10 + (*p - '0');
    ++p;
  }
  const u8* const int_end = p;
  i64 n_digits = int_end - start;

  i64 exponent = 0;
  if (p != end && *p == '.') {
    ++p;
    const u8* const frac_start = p;
    while (end - p >= 8) {
      u64 block = common::read_u64(p);
      if (!common::is_8digits(block)) break;
      mantissa = mantissa * 100000000 + common::parse_8digits(block);
      p += 8;
    }
    while (p != end && is_digit(*p)) {
      mantissa = mantissa * 10 + (*p - '0');
      ++p;
    }
    exponent = -(p - frac_start);
    n_digits -= exponent;
  }
  if (n_digits == 0) return None;

  i64 explicit_exponent = 0;
  if (p != end && (*p | 0x20) == 'e') {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '-' || *p == '+')) {
      negative_exponent = *p == '-';
      ++p;
    }
    if (p == end || !is_digit(*p)) return None;
    const i64 limit = exponent_limit(span.len());
    while (p != end && is_digit(*p)) {
      if (explicit_exponent < limit) explicit_exponent = explicit_exponent * 10 + (*p - '0');
      ++p;
    }
    if (negative_exponent) explicit_exponent = -explicit_exponent;
    exponent += explicit_exponent;
  }
  if (p != end) return None;

  if (n_digits <= 19) return Some(Number{exponent, mantissa, negative, false});
  // Leading zeros are not significant: with them gone, 19 digits may remain.
  n_digits -= 19;
  for (const u8* z = start; z != end && (*z == '0' || *z == '.'); ++z) n_digits -= *z == '0';
  if (n_digits <= 0) return Some(Number{exponent, mantissa, negative, false});

  // Too many digits: keep the first 19 and scale by the digits left out.
  mantissa = 0;
  p = parse_19digits(start, int_end, mantissa);
  if (mantissa >= MIN_19DIGIT_INT) {
    exponent = int_end - p;
  } else {
    const u8* const frac_start = int_end + 1;  // the integer part ended at "."
    p = parse_19digits(frac_start, end, mantissa);
    exponent = -(p - frac_start);
  }
  return Some(Number{exponent + explicit_exponent, mantissa, negative, true});
}

// 8 when `span` (which starts with "inf" in any case) goes on with the rest
// of "infinity" in any case, else 3: the bytes that belong to the value.
constexpr usize parse_inf_rest(Slice<const u8> span) {
  constexpr u8 REST[] = {'i', 'n', 'i', 't', 'y'};
  if (span.len() < 8) return 3;
  for (usize i = 0; i < 5; ++i)
    if ((span.as_ptr()[3 + i] | 0x20) != REST[i]) return 3;
  return 8;
}

// "nan", "inf" or "infinity" in any case as a float (negated for
// `negative`); `None` for any other `span`.
template <ParsableFloat F>
Option<F> parse_inf_nan(Slice<const u8> span, bool negative) {
  auto starts_with = [&](const char(&word)[4]) {
    if (span.len() < 3) return false;
    for (usize i = 0; i < 3; ++i)
      if ((span.as_ptr()[i] | 0x20) != static_cast<u8>(word[i])) return false;
    return true;
  };
  F value;
  if (starts_with("nan") && span.len() == 3)
    value = RawFloat<F>::nan();
  else if (starts_with("inf") && parse_inf_rest(span) == span.len())
    value = RawFloat<F>::infinity();
  else
    return None;
  return Some(negative ? -value : value);
}

}  // namespace quon::core::num::dec2flt::parse
