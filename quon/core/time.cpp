/*
 * Converts float seconds to a `Duration` with integer arithmetic on the bits of the double, and
 * prints a `Duration` as a decimal number with a unit. A conversion first rejects values out of
 * range, then splits the mantissa into whole seconds and a fraction, which becomes nanoseconds.
 * For printing, `fmt_duration` picks the unit and divides the span into integer and remainder, and
 * `fmt_decimal` does the rounding, digits and padding. The panics called by the inline operators
 * of the header are defined here too.
 */
#include "quon/core/time.hpp"

#include <bit>

#include "quon/core/panicking.hpp"
#include "quon/core/str/count.hpp"

namespace quon::core::time {

namespace detail {
// The callers in the header go on to use the wrapped or unchecked result, so none of these
// functions may return.
void overflow_in_new() { panicking::panic("overflow in Duration::new", {}); }
void overflow_adding() { panicking::panic("overflow when adding durations", {}); }
void overflow_subtracting() { panicking::panic("overflow when subtracting durations", {}); }
void overflow_multiplying() {
  panicking::panic("overflow when multiplying duration by scalar", {});
}
void divide_by_zero() {
  panicking::panic("divide by zero error when dividing duration by scalar", {});
}
void float_secs_failed(TryFromFloatSecsError error) { panicking::panic(error.description(), {}); }
}  // namespace detail

Str TryFromFloatSecsError::description() const {
  return kind_ == TryFromFloatSecsErrorKind::Negative
             ? Str("can not convert float seconds to Duration: value is negative")
             : Str("can not convert float seconds to Duration: value is either too big or NaN");
}

Result<Duration, TryFromFloatSecsError> Duration::try_from_secs_f64(double secs) {
  using Kind = TryFromFloatSecsErrorKind;
  // NaN has to be caught first: it compares false with everything and would pass both range checks
  // below.
  if (secs != secs) return Err(TryFromFloatSecsError(Kind::OverflowOrNan));
  if (secs < 0.0) return Err(TryFromFloatSecsError(Kind::Negative));
  // The bound is 2^64, the first value whose whole seconds do not fit in a u64; infinity stops
  // here too.
  if (secs >= 18446744073709551616.0) return Err(TryFromFloatSecsError(Kind::OverflowOrNan));

  // The value is exactly mantissa * 2^exp; the fraction is converted exactly
  // and rounded once.
  u64 bits = ::std::bit_cast<u64>(secs);
  u64 biased = (bits >> 52) & 0x7FF;
  u64 mantissa = bits & ((u64(1) << 52) - 1);
  // Zero and subnormals keep this exponent and get no implicit leading bit.
  int exp = -1074;
  if (biased != 0) {
    mantissa |= u64(1) << 52;
    // 1075 is the exponent bias 1023 plus the 52 stored mantissa bits.
    exp = int(biased) - 1075;
  }
  // No bits are lost: the value is below 2^64 and the mantissa at least 2^52, so exp is at most
  // 11.
  if (exp >= 0) return Ok(Duration(mantissa << exp, 0));

  unsigned shift = unsigned(-exp);
  // Shifting a u64 by 64 or more is undefined; the mantissa is below 2^53, so the whole part is
  // zero there anyway.
  u64 whole = shift < 64 ? mantissa >> shift : 0;
  u64 fraction = shift < 64 ? mantissa & ((u64(1) << shift) - 1) : mantissa;
  u64 nanos = 0;
  // Below 2^-84 the fraction times 10^9 is under half of one unit.
  if (shift < 128) {
    u128 scaled = u128(fraction) * NANOS_PER_SEC;
    u128 q = scaled >> shift;
    u128 rest = scaled & ((u128(1) << shift) - 1);
    u128 half = u128(1) << (shift - 1);
    // Ties go to the even count: 1/1024 s is 976562.5 ns and gives 976562, while 3/1024 s is
    // 2929687.5 ns and gives 2929688.
    if (rest > half || (rest == half && (q & 1) != 0)) q += 1;
    nanos = u64(q);
  }
  // Rounding can fill the second: 0.9999999999 gives 10^9 nanoseconds, which becomes 1 s and 0 ns.
  if (nanos == NANOS_PER_SEC) {
    whole += 1;  // cannot overflow: values with a fraction are below 2^53
    nanos = 0;
  }
  return Ok(Duration(whole, u32(nanos)));
}

Result<Duration, TryFromFloatSecsError> Duration::try_from_secs_f32(float secs) {
  // Widening is exact, so rounding the wide value rounds the narrow one.
  return try_from_secs_f64(double(secs));
}

namespace {

// Prints integer.fraction followed by the unit; `divisor` is the weight of
// the fraction's first digit.
fmt::Result fmt_decimal(fmt::Formatter& f, u64 integer, u32 fractional, u32 divisor, Str prefix,
                        Str suffix) {
  char digits[9] = {'0', '0', '0', '0', '0', '0', '0', '0', '0'};
  Option<usize> precision = f.precision();
  usize wanted = precision.unwrap_or(9);
  usize pos = 0;
  // Stopping at a zero remainder drops trailing zeros when no precision is set: 500,000,000 with
  // divisor 100,000,000 yields just "5".
  while (fractional > 0 && pos < wanted) {
    digits[pos] = char('0' + fractional / divisor);
    fractional %= divisor;
    divisor /= 10;
    pos += 1;
  }

  // Half or more of the next digit rounds up, carrying leftwards.
  bool integer_overflowed = false;
  // After the ninth digit of a seconds fraction the divisor is 0, so without the first test an
  // exact value would round up.
  if (fractional > 0 && fractional >= divisor * 5) {
    bool carry = true;
    for (usize i = pos; carry && i > 0; --i) {
      if (digits[i - 1] < '9') {
        digits[i - 1] += 1;
        carry = false;
      } else {
        digits[i - 1] = '0';
      }
    }
    if (carry) {
      // Reached with `Duration::MAX` at precision 0; the sum 2^64 does not fit, so its text is
      // spelled out below.
      if (integer == ~u64(0))
        integer_overflowed = true;
      else
        integer += 1;
    }
  }

  // The buffer supplies at most nine digits; at precision 12, `emit` writes the other three as
  // zeros.
  usize end = precision.is_some() ? (wanted < 9 ? wanted : 9) : pos;
  usize fraction_width = precision.unwrap_or(pos);

  char int_buf[20];
  Str int_text;
  if (integer_overflowed) {
    int_text = "18446744073709551616";
  } else {
    usize at = sizeof int_buf;
    do {
      int_buf[--at] = char('0' + integer % 10);
      integer /= 10;
    } while (integer != 0);
    int_text = Str::from_utf8_unchecked(int_buf + at, sizeof int_buf - at);
  }

  auto emit = [&]() -> fmt::Result {
    QUON_TRY(f.write_str(prefix));
    QUON_TRY(f.write_str(int_text));
    if (end > 0) {
      QUON_TRY(f.write_str("."));
      QUON_TRY(f.write_str(Str::from_utf8_unchecked(digits, end)));
      for (usize i = end; i < fraction_width; ++i) QUON_TRY(f.write_str("0"));
    }
    return f.write_str(suffix);
  };

  Option<usize> width = f.width();
  if (width.is_none()) return emit();
  // The suffix is counted in characters because "µs" is two characters but three bytes; the other
  // parts are ASCII.
  usize len = prefix.len() + str::count::count_chars(suffix) + int_text.len() +
              (end > 0 ? 1 + fraction_width : 0);
  if (width.unwrap_unchecked() <= len) return emit();
  usize post = 0;
  QUON_TRY(f.padding(width.unwrap_unchecked() - len, fmt::Alignment::Left, post));
  QUON_TRY(emit());
  return f.post_padding(post);
}

}  // namespace

// The unit is fixed before rounding, so 999,999,999 ns at precision 0 prints as "1000ms", not
// "1s".
fmt::Result fmt_duration(const Duration& d, fmt::Formatter& f) {
  Str prefix = f.sign_plus() ? Str("+") : Str("");
  u32 nanos = d.subsec_nanos();
  if (d.as_secs() > 0) return fmt_decimal(f, d.as_secs(), nanos, NANOS_PER_SEC / 10, prefix, "s");
  if (nanos >= NANOS_PER_MILLI)
    return fmt_decimal(f, nanos / NANOS_PER_MILLI, nanos % NANOS_PER_MILLI, NANOS_PER_MILLI / 10,
                       prefix, "ms");
  if (nanos >= NANOS_PER_MICRO)
    return fmt_decimal(f, nanos / NANOS_PER_MICRO, nanos % NANOS_PER_MICRO, NANOS_PER_MICRO / 10,
                       prefix, "µs");
  return fmt_decimal(f, nanos, 0, 1, prefix, "ns");
}

}  // namespace quon::core::time

namespace quon::core::fmt {

Result Debug<time::TryFromFloatSecsErrorKind>::fmt(const time::TryFromFloatSecsErrorKind& kind,
                                                   Formatter& f) {
  return f.write_str(kind == time::TryFromFloatSecsErrorKind::Negative ? Str("Negative")
                                                                       : Str("OverflowOrNan"));
}

Result Debug<time::TryFromFloatSecsError>::fmt(const time::TryFromFloatSecsError& e, Formatter& f) {
  return f.debug_struct_field1_finish("TryFromFloatSecsError", "kind", e.kind());
}

}  // namespace quon::core::fmt
