#include "quon/core/num/flt2dec/strategy/dragon.hpp"

#include "quon/core/num/flt2dec/estimator.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"

namespace quon::core::num::flt2dec::strategy::dragon {

namespace {

using decoder::Decoded;

Big32x40& mul_pow10_inner(Big32x40& x, usize n) {
  if (n & 7) x.mul_small(POW10[n & 7]);
  if (n & 8) x.mul_small(POW10[8]);
  if (n & 16) x.mul_digits(POW10TO16.slice());
  if (n & 32) x.mul_digits(POW10TO32.slice());
  if (n & 64) x.mul_digits(POW10TO64.slice());
  if (n & 128) x.mul_digits(POW10TO128.slice());
  if (n & 256) x.mul_digits(POW10TO256.slice());
  return x;
}

// x / (2 * 10^n), by small divisions.
Big32x40& div_2pow10(Big32x40& x, usize n) {
  constexpr usize LARGEST = 9;
  for (; n > LARGEST; n -= LARGEST) x.div_rem_small(POW10[LARGEST]);
  x.div_rem_small(TWOPOW10[n]);
  return x;
}

// The next digit of x / scale (below 10), subtracted from x; no big division.
struct Scales {
  Big32x40 x1, x2, x4, x8;
  explicit Scales(const Big32x40& scale) : x1(scale.clone()), x2(scale.clone()), x4(), x8() {
    x2.mul_pow2(1);
    x4 = x2.clone();
    x4.mul_pow2(1);
    x8 = x4.clone();
    x8.mul_pow2(1);
  }
  u8 take_digit(Big32x40& x) const {
    u8 d = 0;
    if (x >= x8) x.sub(x8), d += 8;
    if (x >= x4) x.sub(x4), d += 4;
    if (x >= x2) x.sub(x2), d += 2;
    if (x >= x1) x.sub(x1), d += 1;
    return d;
  }
};

}  // namespace

void check_decoded(const Decoded& d, Location loc) {
  if (!(d.mant > 0)) panicking::assertion::failed<"d.mant > 0">(loc);
  if (!(d.minus > 0)) panicking::assertion::failed<"d.minus > 0">(loc);
  if (!(d.plus > 0)) panicking::assertion::failed<"d.plus > 0">(loc);
  if (d.mant + d.plus < d.mant)
    panicking::assertion::failed<"d.mant.checked_add(d.plus).is_some()">(loc);
  if (d.mant < d.minus) panicking::assertion::failed<"d.mant.checked_sub(d.minus).is_some()">(loc);
}

Big32x40& mul_pow10(Big32x40& x, usize n) { return mul_pow10_inner(x, n); }

Digits format_shortest(const Decoded& d, Slice<u8> buf) {
  check_decoded(d);
  if (buf.len() < MAX_SIG_DIGITS) panicking::assertion::failed<"buf.len() >= MAX_SIG_DIGITS">();

  // a R b: a <= b when the interval's ends round to the value, else a < b.
  auto within = [&](const Big32x40& a, const Big32x40& b) { return d.inclusive ? a <= b : a < b; };
  i16 k = estimator::estimate_scaling_factor(d.mant + d.plus, d.exp);

  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 minus = Big32x40::from_u64(d.minus);
  Big32x40 plus = Big32x40::from_u64(d.plus);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0) {
    scale.mul_pow2(static_cast<usize>(-d.exp));
  } else {
    mant.mul_pow2(static_cast<usize>(d.exp));
    minus.mul_pow2(static_cast<usize>(d.exp));
    plus.mul_pow2(static_cast<usize>(d.exp));
  }
  if (k >= 0) {
    mul_pow10_inner(scale, static_cast<usize>(k));
  } else {
    mul_pow10_inner(mant, static_cast<usize>(-k));
    mul_pow10_inner(minus, static_cast<usize>(-k));
    mul_pow10_inner(plus, static_cast<usize>(-k));
  }

  // The estimate may be one too small.
  if (within(scale, mant.clone().add(plus))) {
    ++k;
  } else {
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  Scales scales(scale);
  u8* out = buf.as_ptr();
  usize i = 0;
  bool down, up;
  for (;;) {
    out[i++] = static_cast<u8>('0' + scales.take_digit(mant));
    down = within(mant, minus);
    up = within(scale, mant.clone().add(plus));
    if (down || up) break;
    mant.mul_small(10);
    minus.mul_small(10);
    plus.mul_small(10);
  }

  // Both ends in reach: round up when the rest is at least half a digit.
  if (up && (!down || mant.mul_pow2(1) >= scale)) {
    if (Option<u8> carry = round_up(buf.slice_to(i)); carry.is_some()) {
      out[i++] = carry.unwrap_unchecked();
      ++k;
    }
  }
  return Digits{buf.slice_to(i), k};
}

Digits format_exact(const Decoded& d, Slice<u8> buf, i16 limit) {
  check_decoded(d);
  i16 k = estimator::estimate_scaling_factor(d.mant, d.exp);

  Big32x40 mant = Big32x40::from_u64(d.mant);
  Big32x40 scale = Big32x40::from_small(1);
  if (d.exp < 0)
    scale.mul_pow2(static_cast<usize>(-d.exp));
  else
    mant.mul_pow2(static_cast<usize>(d.exp));
  if (k >= 0)
    mul_pow10_inner(scale, static_cast<usize>(k));
  else
    mul_pow10_inner(mant, static_cast<usize>(-k));

  // The estimate may be one too small; half a unit of the last requested
  // digit is added so that a value rounding up to 10^k counts as reaching it.
  Big32x40 half_unit = scale.clone();
  if (div_2pow10(half_unit, buf.len()).add(mant) >= scale)
    ++k;
  else
    mant.mul_small(10);

  usize len = k < limit ? 0 : usize(i32(k) - limit) < buf.len() ? usize(i32(k) - limit) : buf.len();
  u8* out = buf.as_ptr();
  if (len > 0) {
    Scales scales(scale);
    for (usize i = 0; i < len; ++i) {
      if (mant.is_zero()) {
        // The rest is zeros: exact, nothing to round.
        for (usize j = i; j < len; ++j) out[j] = '0';
        return Digits{buf.slice_to(len), k};
      }
      out[i] = static_cast<u8>('0' + scales.take_digit(mant));
      mant.mul_small(10);
    }
  }

  // Round half to even on the exact remainder.
  auto order = mant <=> scale.mul_small(5);
  if (order > 0 || (order == 0 && len > 0 && (out[len - 1] & 1) == 1)) {
    if (Option<u8> carry = round_up(buf.slice_to(len)); carry.is_some()) {
      ++k;
      if (k > limit && len < buf.len()) out[len++] = carry.unwrap_unchecked();
    }
  }
  return Digits{buf.slice_to(len), k};
}

}  // namespace quon::core::num::flt2dec::strategy::dragon
