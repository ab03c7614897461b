#include "quon/core/num/flt2dec/strategy/grisu.hpp"

#include <bit>

#include "quon/core/fmt/num.hpp"
#include "quon/core/num/flt2dec/strategy/dragon.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"

namespace quon::core::num::flt2dec::strategy::grisu {

namespace {

namespace fmt = ::quon::core::fmt;
using decoder::Decoded;
using diy_float::Fp;

// The scaled value's exponent lands in [ALPHA, GAMMA]: its integer part then
// fits 32 bits and each fraction digit fits the bits above the point.
constexpr i16 ALPHA = -60;
constexpr i16 GAMMA = -32;

// The entry's exponent lies in [lo, hi] by construction of the table.
ScaledPower cached_power_inner(i16 /*lo*/, i16 hi) {
  constexpr i32 RANGE = CACHED_POW10_LEN - 1;
  constexpr i32 DOMAIN = CACHED_POW10_LAST_E - CACHED_POW10_FIRST_E;
  i32 index = (i32(hi) - CACHED_POW10_FIRST_E) * RANGE / DOMAIN;
  if (index < 0 || index > RANGE)
    panicking::panic_bounds_check(static_cast<usize>(index), CACHED_POW10_LEN, Location{});
  const CachedPower& c = CACHED_POW10[index];
  return {c.k, Fp{c.f, c.e}};
}

constexpr u32 POW10[10] = {1,      10,      100,      1000,      10000,
                           100000, 1000000, 10000000, 100000000, 1000000000};

QUON_INLINE Pow10 max_pow10_inner(u32 x) {
  if (x < 10) return {0, 1};
  // floor(log10(x)) from the bit width (1233 / 4096 ~ log10(2)), one too
  // large at most.
  u32 n = (static_cast<u32>(::std::bit_width(x)) * 1233) >> 12;
  if (x < POW10[n]) --n;
  return {static_cast<u8>(n), POW10[n]};
}

// The `count` decimal digits of x, two per step by constant divisions, into
// out[0..count). The digit loops then only subtract: dividing by the varying
// power of ten would cost a hardware division per digit.
QUON_INLINE void integer_digits(u32 x, u8* out, usize count) {
  const u8* pairs = fmt::num::DIGIT_PAIRS.bytes;
  u8* p = out + count;
  while (x >= 100) {
    p -= 2;
    __builtin_memcpy(p, pairs + 2 * (x % 100), 2);
    x /= 100;
  }
  if (x >= 10) {
    __builtin_memcpy(p - 2, pairs + 2 * x, 2);
  } else {
    p[-1] = static_cast<u8>('0' + x);
  }
}

// Moves the last digit down while that brings it closer to the value, then
// accepts the digits only if they are the closest for every value within the
// uncertainty `ulp` and safely inside the rounding interval.
Option<Digits> round_and_weed(Slice<u8> buf, i16 exp, u64 remainder, u64 threshold, u64 plus1v,
                              u64 ten_kappa, u64 ulp) {
  u64 plus1v_down = plus1v + ulp;
  u64 plus1v_up = plus1v - ulp;
  u64 plus1w = remainder;
  u8& last = buf.as_ptr()[buf.len() - 1];
  auto closer = [&](u64 target) {
    return plus1w < target && threshold - plus1w >= ten_kappa &&
           (plus1w + ten_kappa < target || target - plus1w >= plus1w + ten_kappa - target);
  };
  while (closer(plus1v_up)) {
    --last;
    plus1w += ten_kappa;
  }
  if (closer(plus1v_down)) return None;
  if (2 * ulp <= plus1w && plus1w <= threshold - 4 * ulp) return Some(Digits{buf, exp});
  return None;
}

// Keeps or rounds up the `len` digits when the uncertainty `ulp` cannot
// change which way the remainder rounds.
Option<Digits> possibly_round(Slice<u8> buf, usize len, i16 exp, i16 limit, u64 remainder,
                              u64 ten_kappa, u64 ulp) {
  if (ulp >= ten_kappa) return None;
  if (ten_kappa - ulp <= ulp) return None;
  if (ten_kappa - remainder > remainder && ten_kappa - 2 * remainder >= 2 * ulp)
    return Some(Digits{buf.slice_to(len), exp});
  if (remainder > ulp && ten_kappa - (remainder - ulp) <= remainder - ulp) {
    if (Option<u8> carry = round_up(buf.slice_to(len)); carry.is_some()) {
      ++exp;
      if (exp > limit && len < buf.len()) buf.as_ptr()[len++] = carry.unwrap_unchecked();
    }
    return Some(Digits{buf.slice_to(len), exp});
  }
  return None;
}

Option<Digits> shortest_opt(const Decoded& d, Slice<u8> buf) {
  dragon::check_decoded(d);
  if (buf.len() < MAX_SIG_DIGITS) panicking::assertion::failed<"buf.len() >= MAX_SIG_DIGITS">();
  if (!(d.mant + d.plus < (u64(1) << 61)))
    panicking::assertion::failed<"d.mant + d.plus < (1 << 61)">();

  Fp plus = Fp{d.mant + d.plus, d.exp}.normalize();
  Fp minus = Fp{d.mant - d.minus, d.exp}.normalize_to(plus.e);
  Fp v = Fp{d.mant, d.exp}.normalize_to(plus.e);

  ScaledPower cached = cached_power_inner(static_cast<i16>(ALPHA - plus.e - 64),
                                          static_cast<i16>(GAMMA - plus.e - 64));
  plus = plus.mul(cached.power);
  minus = minus.mul(cached.power);
  v = v.mul(cached.power);

  // One unit of safety margin each way, for the error of the products.
  u64 plus1 = plus.f + 1;
  u64 minus1 = minus.f - 1;
  u32 e = static_cast<u32>(-plus.e);
  u64 frac_mask = (u64(1) << e) - 1;
  u32 plus1int = static_cast<u32>(plus1 >> e);
  u64 plus1frac = plus1 & frac_mask;

  Pow10 max = max_pow10_inner(plus1int);
  i16 exp = static_cast<i16>(max.n - cached.k + 1);
  u64 delta1 = plus1 - minus1;
  u64 delta1frac = delta1 & frac_mask;

  u8* out = buf.as_ptr();
  integer_digits(plus1int, out, max.n + 1u);
  usize i = 0;
  u32 r = plus1int;
  for (u32 kappa = max.n;; --kappa) {
    r -= (out[i++] - '0') * POW10[kappa];
    u64 plus1rem = (u64(r) << e) + plus1frac;
    if (plus1rem < delta1)
      return round_and_weed(buf.slice_to(i), exp, plus1rem, delta1, plus1 - v.f,
                            u64(POW10[kappa]) << e, 1);
    if (kappa == 0) break;
  }

  u64 frac = plus1frac;
  u64 threshold = delta1frac;
  u64 ulp = 1;
  // The interval is wide enough to end within MAX_SIG_DIGITS; a buffer that
  // ran out anyway is a refusal, never a write past it.
  for (; i < buf.len();) {
    frac *= 10;
    threshold *= 10;
    ulp *= 10;
    out[i++] = static_cast<u8>('0' + (frac >> e));
    frac &= frac_mask;
    if (frac < threshold)
      return round_and_weed(buf.slice_to(i), exp, frac, threshold, (plus1 - v.f) * ulp, u64(1) << e,
                            ulp);
  }
  return None;
}

Option<Digits> exact_opt(const Decoded& d, Slice<u8> buf, i16 limit) {
  if (!(d.mant > 0)) panicking::assertion::failed<"d.mant > 0">();
  if (!(d.mant < (u64(1) << 61))) panicking::assertion::failed<"d.mant < (1 << 61)">();
  if (buf.is_empty()) panicking::assertion::failed<"!buf.is_empty()">();

  Fp v = Fp{d.mant, d.exp}.normalize();
  ScaledPower cached =
      cached_power_inner(static_cast<i16>(ALPHA - v.e - 64), static_cast<i16>(GAMMA - v.e - 64));
  v = v.mul(cached.power);
  u32 e = static_cast<u32>(-v.e);
  u64 frac_mask = (u64(1) << e) - 1;
  u32 vint = static_cast<u32>(v.f >> e);
  u64 vfrac = v.f & frac_mask;

  // The value is known to within one unit of the product.
  u64 err = 1;
  Pow10 max = max_pow10_inner(vint);
  i16 exp = static_cast<i16>(max.n - cached.k + 1);
  if (exp <= limit)
    return possibly_round(buf, 0, exp, limit, v.f / 10, u64(max.pow) << e, err << e);
  usize len = usize(i32(exp) - limit) < buf.len() ? usize(i32(exp) - limit) : buf.len();

  // The integer digits go to a scratch copy: `buf` may be shorter than them.
  u8 int_digits[10];
  integer_digits(vint, int_digits, max.n + 1u);
  u8* out = buf.as_ptr();
  usize i = 0;
  u32 r = vint;
  for (u32 kappa = max.n;; --kappa) {
    u8 digit = int_digits[i];
    out[i++] = digit;
    r -= (digit - '0') * POW10[kappa];
    if (i == len)
      return possibly_round(buf, len, exp, limit, (u64(r) << e) + vfrac, u64(POW10[kappa]) << e,
                            err << e);
    if (kappa == 0) break;
  }

  u64 frac = vfrac;
  u64 maxerr = u64(1) << (e - 1);
  while (err < maxerr) {
    frac *= 10;
    err *= 10;
    out[i++] = static_cast<u8>('0' + (frac >> e));
    frac &= frac_mask;
    if (i == len) return possibly_round(buf, len, exp, limit, frac, u64(1) << e, err);
  }
  return None;
}

}  // namespace

ScaledPower cached_power(i16 lo, i16 hi) { return cached_power_inner(lo, hi); }

Pow10 max_pow10_no_more_than(u32 x) { return max_pow10_inner(x); }

Option<Digits> format_shortest_opt(const Decoded& d, Slice<u8> buf) { return shortest_opt(d, buf); }

Option<Digits> format_exact_opt(const Decoded& d, Slice<u8> buf, i16 limit) {
  return exact_opt(d, buf, limit);
}

Digits format_shortest(const Decoded& d, Slice<u8> buf) {
  Option<Digits> r = shortest_opt(d, buf);
  return r.is_some() ? r.unwrap_unchecked() : dragon::format_shortest(d, buf);
}

Digits format_exact(const Decoded& d, Slice<u8> buf, i16 limit) {
  Option<Digits> r = exact_opt(d, buf, limit);
  return r.is_some() ? r.unwrap_unchecked() : dragon::format_exact(d, buf, limit);
}

}  // namespace quon::core::num::flt2dec::strategy::grisu
