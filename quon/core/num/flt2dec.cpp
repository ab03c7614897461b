/*
 * Turns a decoded float into an ordered run of text parts, written into the caller's array. The
 * `imp` functions check `parts` first, choose the sign, and answer NaN, infinity and zero without
 * running a strategy. For a finite value the strategy yields digits and a power k, read as
 * 0.d1...dn * 10^k, and `dec_str` or `exp_str` cuts that digit slice and adds literals and zero
 * runs. Results are slices over the front of `parts`, so that array must outlive them.
 */
#include "quon/core/num/flt2dec.hpp"

#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"

namespace quon::core::num::flt2dec {

namespace {

using Kind = FullDecoded::Kind;

Slice<const u8> bytes(Str s) { return s.as_bytes(); }

Formatted of(Str sign, Slice<Part> parts, usize n) { return Formatted{sign, parts.slice_to(n)}; }

// Emptiness is tested first because the second test reads byte 0. A leading zero is refused since
// `exp_str` puts the first digit alone before the point. Later bytes are not checked.
void check_digits(Slice<const u8> digits) {
  if (digits.is_empty()) panicking::assertion::failed<"!buf.is_empty()">();
  if (!(digits.as_ptr()[0] > '0')) panicking::assertion::failed<"buf[0] > b'0'">();
}

Slice<const Part> dec_str(Slice<const u8> digits, i16 k, usize frac_digits, Slice<Part> parts) {
  check_digits(digits);
  if (parts.len() < 4) panicking::assertion::failed<"parts.len() >= 4">();
  Part* p = parts.as_ptr();
  usize n = digits.len();
  // The point lies before all digits: "3" with k = -1 and frac_digits = 4 gives "0.", one zero,
  // "3", two zeros, so 0.0300.
  if (k <= 0) {
    usize minus_k = static_cast<usize>(-i32(k));
    p[0] = Part::copy(bytes("0."));
    p[1] = Part::zero(minus_k);
    p[2] = Part::copy(digits);
    // Testing frac_digits > n first keeps the unsigned subtraction from wrapping.
    if (frac_digits > n && frac_digits - n > minus_k) {
      p[3] = Part::zero(frac_digits - n - minus_k);
      return parts.slice_to(4);
    }
    return parts.slice_to(3);
  }
  usize point = static_cast<usize>(k);
  // The point falls inside the digits: "1234" with k = 2 and frac_digits = 3 gives "12", ".", "34"
  // and one zero. Extra digits are kept, as frac_digits is a minimum.
  if (point < n) {
    p[0] = Part::copy(digits.slice_to(point));
    p[1] = Part::copy(bytes("."));
    p[2] = Part::copy(digits.slice_from(point));
    if (frac_digits > n - point) {
      p[3] = Part::zero(frac_digits - (n - point));
      return parts.slice_to(4);
    }
    return parts.slice_to(3);
  }
  // The value is whole: "12" with k = 4 becomes 1200, or 1200.00 when frac_digits is 2. When k
  // equals n the zero run has length 0.
  p[0] = Part::copy(digits);
  p[1] = Part::zero(point - n);
  if (frac_digits > 0) {
    p[2] = Part::copy(bytes("."));
    p[3] = Part::zero(frac_digits);
    return parts.slice_to(4);
  }
  return parts.slice_to(2);
}

// Uses at most six parts: first digit, point, remaining digits, padding, exponent marker and
// exponent number.
Slice<const Part> exp_str(Slice<const u8> digits, i16 k, usize min_digits, bool upper,
                          Slice<Part> parts) {
  check_digits(digits);
  if (parts.len() < 6) panicking::assertion::failed<"parts.len() >= 6">();
  Part* p = parts.as_ptr();
  usize n = 0;
  p[n++] = Part::copy(digits.slice_to(1));
  // A lone digit still gets a point when padding is wanted: "1" with min_digits = 3 gives "1",
  // ".", an empty slice and two zeros.
  if (digits.len() > 1 || min_digits > 1) {
    p[n++] = Part::copy(bytes("."));
    p[n++] = Part::copy(digits.slice_from(1));
    if (min_digits > digits.len()) p[n++] = Part::zero(min_digits - digits.len());
  }
  // Moving the point behind the first digit lowers the power by one: "1234" with k = 3 is 1.234e2.
  // `Part::num` receives an unsigned magnitude, so a minus sign has to go into the marker text.
  i32 x = i32(k) - 1;
  if (x < 0) {
    p[n++] = Part::copy(upper ? bytes("E-") : bytes("e-"));
    p[n++] = Part::num(static_cast<u16>(-x));
  } else {
    p[n++] = Part::copy(upper ? bytes("E") : bytes("e"));
    p[n++] = Part::num(static_cast<u16>(x));
  }
  return parts.slice_to(n);
}

// NaN and infinity, the same in every layout.
Formatted special(Str sign, const FullDecoded& v, Slice<Part> parts) {
  parts.as_ptr()[0] = Part::copy(v.kind == Kind::Nan ? bytes("NaN") : bytes("inf"));
  return of(sign, parts, 1);
}

// Zero with `frac_digits` digits after the point: "0" or "0.000".
Formatted zero_fixed(Str sign, usize frac_digits, Slice<Part> parts) {
  Part* p = parts.as_ptr();
  if (frac_digits == 0) {
    p[0] = Part::copy(bytes("0"));
    return of(sign, parts, 1);
  }
  p[0] = Part::copy(bytes("0."));
  p[1] = Part::zero(frac_digits);
  return of(sign, parts, 2);
}

}  // namespace

Slice<const Part> digits_to_dec_str(Slice<const u8> digits, i16 k, usize frac_digits,
                                    Slice<Part> parts) {
  return dec_str(digits, k, frac_digits, parts);
}

Slice<const Part> digits_to_exp_str(Slice<const u8> digits, i16 k, usize min_digits, bool upper,
                                    Slice<Part> parts) {
  return exp_str(digits, k, min_digits, upper, parts);
}

namespace imp {

Formatted to_shortest_str(ShortestStrategy strategy, bool negative, const FullDecoded& v, Sign sign,
                          usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  if (parts.len() < 4) panicking::assertion::failed<"parts.len() >= 4">();
  if (buf.len() < MAX_SIG_DIGITS) panicking::assertion::failed<"buf.len() >= MAX_SIG_DIGITS">();
  Str s = determine_sign(sign, v, negative);
  switch (v.kind) {
    case Kind::Nan:
    case Kind::Infinite: return special(s, v, parts);
    case Kind::Zero: return zero_fixed(s, frac_digits, parts);
    case Kind::Finite: break;
  }
  Digits d = strategy(v.finite, buf);
  return Formatted{s, dec_str(d.digits, d.k, frac_digits, parts)};
}

Formatted to_shortest_exp_str(ShortestStrategy strategy, bool negative, const FullDecoded& v,
                              Sign sign, i16 dec_lo, i16 dec_hi, bool upper, Slice<u8> buf,
                              Slice<Part> parts) {
  if (parts.len() < 6) panicking::assertion::failed<"parts.len() >= 6">();
  if (buf.len() < MAX_SIG_DIGITS) panicking::assertion::failed<"buf.len() >= MAX_SIG_DIGITS">();
  if (dec_lo > dec_hi) panicking::assertion::failed<"dec_bounds.0 <= dec_bounds.1">();
  Str s = determine_sign(sign, v, negative);
  switch (v.kind) {
    case Kind::Nan:
    case Kind::Infinite: return special(s, v, parts);
    case Kind::Zero:
      // Zero counts as having visible exponent 0, so it prints plainly only if the bounds include
      // 0.
      parts.as_ptr()[0] = Part::copy(dec_lo <= 0 && 0 < dec_hi ? bytes("0")
                                     : upper                   ? bytes("0E0")
                                                               : bytes("0e0"));
      return of(s, parts, 1);
    case Kind::Finite: break;
  }
  Digits d = strategy(v.finite, buf);
  // For 1234, k is 4 and x is 3: bounds (0, 4) choose decimal layout, (0, 3) choose 1.234e3. Equal
  // bounds form an empty range, so every finite non-zero value takes exponent form.
  i32 x = i32(d.k) - 1;
  if (dec_lo <= x && x < dec_hi) return Formatted{s, dec_str(d.digits, d.k, 0, parts)};
  return Formatted{s, exp_str(d.digits, d.k, 0, upper, parts)};
}

Formatted to_exact_exp_str(ExactStrategy strategy, bool negative, const FullDecoded& v, Sign sign,
                           usize ndigits, bool upper, Slice<u8> buf, Slice<Part> parts) {
  if (parts.len() < 6) panicking::assertion::failed<"parts.len() >= 6">();
  if (ndigits == 0) panicking::assertion::failed<"ndigits > 0">();
  Str s = determine_sign(sign, v, negative);
  Part* p = parts.as_ptr();
  switch (v.kind) {
    case Kind::Nan:
    case Kind::Infinite: return special(s, v, parts);
    case Kind::Zero:
      if (ndigits > 1) {
        p[0] = Part::copy(bytes("0."));
        // One digit is already in "0.", so ndigits = 3 gives 0.00e0.
        p[1] = Part::zero(ndigits - 1);
        p[2] = Part::copy(upper ? bytes("E0") : bytes("e0"));
        return of(s, parts, 3);
      }
      p[0] = Part::copy(upper ? bytes("0E0") : bytes("0e0"));
      return of(s, parts, 1);
    case Kind::Finite: break;
  }
  usize maxlen = estimate_max_buf_len(v.finite.exp);
  if (!(buf.len() >= ndigits || buf.len() >= maxlen))
    panicking::assertion::failed<"buf.len() >= ndigits || buf.len() >= maxlen">();
  // The strategy gets no more room than the value can need; `exp_str` pads the rest with zeros.
  // For exp = 0 the estimate is 21, so ndigits = 30 passes 21 bytes. The lowest i16 as limit
  // leaves the slice length to bound the digits.
  usize trunc = ndigits < maxlen ? ndigits : maxlen;
  Digits d = strategy(v.finite, buf.slice_to(trunc), i16(-32768));
  return Formatted{s, exp_str(d.digits, d.k, ndigits, upper, parts)};
}

Formatted to_exact_fixed_str(ExactStrategy strategy, bool negative, const FullDecoded& v, Sign sign,
                             usize frac_digits, Slice<u8> buf, Slice<Part> parts) {
  if (parts.len() < 4) panicking::assertion::failed<"parts.len() >= 4">();
  Str s = determine_sign(sign, v, negative);
  switch (v.kind) {
    case Kind::Nan:
    case Kind::Infinite: return special(s, v, parts);
    case Kind::Zero: return zero_fixed(s, frac_digits, parts);
    case Kind::Finite: break;
  }
  usize maxlen = estimate_max_buf_len(v.finite.exp);
  // Unlike the exponent form, a small frac_digits does not excuse a shorter buffer.
  if (buf.len() < maxlen) panicking::assertion::failed<"buf.len() >= maxlen">();
  // A huge precision needs no more digits than the value has.
  i16 limit = frac_digits < 0x8000 ? static_cast<i16>(-static_cast<i32>(frac_digits)) : i16(-32768);
  Digits d = strategy(v.finite, buf.slice_to(maxlen), limit);
  // Rounded to zero at this precision; the sign stays.
  if (d.k <= limit) return zero_fixed(s, frac_digits, parts);
  // Here k is above the limit, so with frac_digits = 2 it is at least -1 and at most one zero
  // stands between the point and the first digit.
  return Formatted{s, dec_str(d.digits, d.k, frac_digits, parts)};
}

}  // namespace imp

}  // namespace quon::core::num::flt2dec
