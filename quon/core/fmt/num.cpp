/*
 * Converts integers to decimal, exponent, binary, octal and hexadecimal text, and prints
 * addresses. Digits are produced last one first, so each conversion fills a stack buffer from its
 * end and tracks the first byte in use. The formatter then adds sign, prefix and padding; decimal
 * and exponent forms take a magnitude with a separate `is_nonnegative` flag. For plain decimal,
 * 128-bit values are split into 19-digit chunks that fit 64 bits. The digit helpers check no
 * bounds, so callers must provide the room.
 */
#include "quon/core/fmt/num.hpp"

#include "quon/core/fmt.hpp"
#include "quon/core/num/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"

namespace quon::core::fmt {

namespace num {

// The exported entry points below are interposable, so the work is done by
// these internal helpers, which the compiler may inline.
namespace {

using Formatted = ::quon::core::num::fmt::Formatted;
using Part = ::quon::core::num::fmt::Part;

constexpr u64 TEN_POW_4 = 10'000;
constexpr u64 TEN_POW_8 = 100'000'000;
constexpr u64 TEN_POW_16 = 10'000'000'000'000'000;
constexpr u64 TEN_POW_19 = 10'000'000'000'000'000'000u;

Str text(const u8* begin, const u8* end) {
  return Str::from_utf8_unchecked(begin, static_cast<usize>(end - begin));
}

QUON_INLINE void put_pair(u8* at, u32 k) { __builtin_memcpy(at, DIGIT_PAIRS.bytes + 2 * k, 2); }
// Writes exactly four digits, leading zeros included, for `v` below 10000: 1203 becomes the pairs
// 12 and 03.
QUON_INLINE void put_4(u8* at, u32 v) {
  put_pair(at, v / 100);
  put_pair(at + 2, v % 100);
}
QUON_INLINE void put_8(u8* at, u32 v) {
  put_4(at, v / 10000);
  put_4(at + 4, v % 10000);
}
// The digits of `m` (below 10000) ending before `end`; returns the first.
QUON_INLINE u8* put_short(u32 m, u8* end) {
  // Leading zeros are left out, but 0 itself gives one digit: 305 writes 05, then 3.
  u8* p = end;
  if (m >= 100) {
    p -= 2;
    put_pair(p, m % 100);
    m /= 100;
  }
  if (m < 10) {
    *--p = static_cast<u8>('0' + m);
  } else {
    p -= 2;
    put_pair(p, m);
  }
  return p;
}

// The decimal digits of `n` ending before `end`, four per round; returns the first.
template <class U>
QUON_INLINE u8* decimal(U n, u8* end) {
  u8* p = end;
  if constexpr (sizeof(U) >= 2) {
    while (n >= TEN_POW_4) {
      u32 r = static_cast<u32>(n % TEN_POW_4);
      n /= TEN_POW_4;
      p -= 4;
      // Lower blocks keep their zeros: 1200034 writes 0034 and leaves 120 for `put_short`.
      put_4(p, r);
    }
  }
  return put_short(static_cast<u32>(n), p);
}

template <class U>
Result fmt_decimal(U n, bool is_nonnegative, Formatter& f) {
  u8 buf[39];
  u8* end = buf + sizeof buf;
  return f.pad_integral(is_nonnegative, "", text(decimal(n, end), end));
}

// `n` in blocks of 16, 8 and 4 digits, ending before `end`; returns the first.
u8* decimal_u64_blocks(u64 n, u8* end) {
  u8* p = end;
  // After this block at most 1844 remains of a `u64`, so the next two tests fail and `put_short`
  // writes the rest.
  if (n >= TEN_POW_16) {
    u64 low = n % TEN_POW_16;
    n /= TEN_POW_16;
    p -= 16;
    put_8(p, static_cast<u32>(low / TEN_POW_8));
    put_8(p + 8, static_cast<u32>(low % TEN_POW_8));
  }
  if (n >= TEN_POW_8) {
    u32 low = static_cast<u32>(n % TEN_POW_8);
    n /= TEN_POW_8;
    p -= 8;
    put_8(p, low);
  }
  u32 m = static_cast<u32>(n);
  if (m >= TEN_POW_4) {
    p -= 4;
    put_4(p, m % 10000);
    m /= 10000;
  }
  return put_short(m, p);
}

// The high 128 bits of the 256-bit product.
u128 mul_high(u128 x, u128 y) {
  // Long multiplication on 64-bit halves. `mid2` takes only the low half of `mid1`, so that no sum
  // exceeds 128 bits; the high half is added at the end.
  u128 x_lo = static_cast<u64>(x), x_hi = x >> 64;
  u128 y_lo = static_cast<u64>(y), y_hi = y >> 64;
  u128 low = x_lo * y_lo;
  u128 mid1 = x_lo * y_hi + (low >> 64);
  u128 mid2 = x_hi * y_lo + static_cast<u64>(mid1);
  return x_hi * y_hi + (mid1 >> 64) + (mid2 >> 64);
}

struct Split {
  u128 quotient;
  u64 remainder;
};

// `n` divided by 10^19 without a general 128-bit division: below 2^83 a
// shift and a 64-bit division by 10^19 / 2^19; above, a multiplication by
// 2^190 / 10^19 rounded up.
Split split_ten_pow_19(u128 n) {
  // 10^19 is a multiple of 2^19, so shifting both sides by 19 keeps the quotient, and below 2^83
  // the shifted value fits 64 bits. In the other branch `mul_high` already drops 128 of the 190
  // bits, leaving 62.
  constexpr u128 RECIPROCAL = (u128(0x760F253EDB4AB0D2) << 64) | 0x9598F4F1E8361973;
  u128 q;
  if (n < (u128(1) << 83))
    q = static_cast<u64>(n >> 19) / (TEN_POW_19 >> 19);
  else
    q = mul_high(n, RECIPROCAL) >> 62;
  return {q, static_cast<u64>(n - q * TEN_POW_19)};
}

template <class R, class U>
Result radix(U x, Formatter& f) {
  u8 buf[128];
  u8* end = buf + sizeof buf;
  u8* p = end;
  constexpr U MASK = (U(1) << R::SHIFT) - 1;
  do {
    *--p = R::digit(static_cast<u8>(x & MASK));
    x = static_cast<U>(x >> R::SHIFT);
  } while (x != 0);
  // Passed as nonnegative because signed values arrive as their bits, so there is no minus sign to
  // write.
  return f.pad_integral(true, R::PREFIX, text(p, end));
}

template <class U>
u32 digit_count(U n) {
  u32 d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

template <class U>
Result exponent_form(U n, bool is_nonnegative, bool upper, Formatter& f) {
  usize exponent = 0;
  // Trailing zeros move into the exponent: 1500 becomes 15 with exponent 2. The second test ends
  // the loop for 0.
  while (n % 10 == 0 && n >= 10) {
    n /= 10;
    ++exponent;
  }
  usize added = 0, dropped = 0;
  if (f.precision().is_some()) {
    usize p = f.precision().unwrap_unchecked();
    usize d = digit_count(n) - 1;
    if (p > d) added = p - d;
    if (d > p) dropped = d - p;
  }
  if (dropped > 0) {
    // Stops one digit short, so that `last` is the digit that decides the rounding: 1235 at
    // precision 2 leaves 123 and 5, and becomes 124.
    for (usize i = 1; i < dropped; ++i) n /= 10;
    u32 last = static_cast<u32>(n % 10);
    n /= 10;
    exponent += dropped;
    // Round half up on the most significant dropped digit, keeping p + 1 digits.
    if (last >= 5) {
      u32 before = digit_count(n);
      ++n;
      // Only a carry through all nines adds a digit: 999 becomes 1000, then 100 with the exponent
      // raised.
      if (digit_count(n) > before) {
        n /= 10;
        ++exponent;
      }
    }
  }
  // Below, `exponent` grows by one per digit placed after the point, so differing from `trailing`
  // means there is a fraction.
  usize trailing = exponent;

  u8 mantissa[40];
  u8* end = mantissa + sizeof mantissa;
  u8* p = end;
  while (n >= 100) {
    p -= 2;
    put_pair(p, static_cast<u32>(n % 100));
    n /= 100;
    exponent += 2;
  }
  if (n >= 10) {
    *--p = static_cast<u8>('0' + static_cast<u32>(n % 10));
    n /= 10;
    ++exponent;
  }
  if (exponent != trailing || added > 0) *--p = '.';
  *--p = static_cast<u8>('0' + static_cast<u32>(n));

  u8 suffix[3] = {static_cast<u8>(upper ? 'E' : 'e'), 0, 0};
  usize suffix_len = 2;
  // A `u128` has at most 39 digits, so the exponent is at most 38 and two digits suffice.
  if (exponent < 10) {
    suffix[1] = static_cast<u8>('0' + exponent);
  } else {
    put_pair(suffix + 1, static_cast<u32>(exponent));
    suffix_len = 3;
  }

  Str sign = !is_nonnegative ? Str("-") : f.sign_plus() ? Str("+") : Str("");
  // The added zeros are passed as a count, so a large precision needs no larger buffer.
  const Part parts[] = {Part::copy(Slice<const u8>::from_raw_parts(p, static_cast<usize>(end - p))),
                        Part::zero(added),
                        Part::copy(Slice<const u8>::from_raw_parts(suffix, suffix_len))};
  return f.pad_formatted_parts(Formatted{sign, parts});
}

}  // namespace

void digit_out_of_range(u8 max, u8 x, Location loc) {
  panicking::panic_fmt(format_args("number not in the range 0..={}: {}"_f, max, x), loc);
}

void parse_u64_into(u64 n, u8 (&buf)[39], usize& curr) {
  // A `u64` can need 20 bytes before `curr`, which ends up at the first digit: 42 written from 39
  // leaves 37.
  if (!(curr > 19)) panicking::assertion::failed<"*curr > 19">();
  curr = static_cast<usize>(decimal_u64_blocks(n, buf + curr) - buf);
}

Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f) {
  u8 buf[39];
  u8* end = buf + sizeof buf;
  Split low = split_ten_pow_19(n);
  u8* p = decimal_u64_blocks(low.remainder, end);
  // The remainder's leading zeros matter only when digits precede them: 10^19 + 5 writes 5, then
  // 18 zeros, then 1.
  if (low.quotient != 0) {
    // Exactly 19 digits stand for the remainder.
    while (p > buf + 20) *--p = '0';
    // At most 20 digits are left, so this split yields 19 more and a single leading digit, filling
    // the 39 bytes.
    Split high = split_ten_pow_19(low.quotient);
    p = decimal_u64_blocks(high.remainder, p);
    if (high.quotient != 0) {
      while (p > buf + 1) *--p = '0';
      *--p = static_cast<u8>('0' + static_cast<u32>(high.quotient));
    }
  }
  return f.pad_integral(is_nonnegative, "", text(p, end));
}

Result exp_u128(u128 n, bool is_nonnegative, bool upper, Formatter& f) {
  return exponent_form(n, is_nonnegative, upper, f);
}

template <class R, class U>
Result fmt_radix(U value, Formatter& f) {
  return radix<R>(value, f);
}

// One function per radix and width; signed values come as their unsigned bits.
#define QUON_FMT_RADIX(R)                             \
  template Result fmt_radix<R, u8>(u8, Formatter&);   \
  template Result fmt_radix<R, u16>(u16, Formatter&); \
  template Result fmt_radix<R, u32>(u32, Formatter&); \
  template Result fmt_radix<R, u64>(u64, Formatter&); \
  template Result fmt_radix<R, u128>(u128, Formatter&);
// The template body is in this source file, so other files can link only to the instantiations
// listed here.
QUON_FMT_RADIX(Binary)
QUON_FMT_RADIX(Octal)
QUON_FMT_RADIX(LowerHex)
QUON_FMT_RADIX(UpperHex)
#undef QUON_FMT_RADIX

namespace imp {
Result fmt_u8(u8 n, bool is_nonnegative, Formatter& f) { return fmt_decimal(n, is_nonnegative, f); }
Result fmt_u16(u16 n, bool is_nonnegative, Formatter& f) {
  return fmt_decimal(n, is_nonnegative, f);
}
Result fmt_u32(u32 n, bool is_nonnegative, Formatter& f) {
  return fmt_decimal(n, is_nonnegative, f);
}
Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f) {
  return fmt_decimal(n, is_nonnegative, f);
}
Result exp_u64(u64 n, bool is_nonnegative, bool upper, Formatter& f) {
  return exponent_form(n, is_nonnegative, upper, f);
}
}  // namespace imp

}  // namespace num

Result pointer_fmt_inner(usize address, Formatter& f) {
  Option<usize> old_width = f.width();
  u32 old_flags = f.flags();
  // Tested before `ALTERNATE` is forced on for the prefix; in the other order every address would
  // be zero-padded.
  if (f.alternate()) {
    f.set_flags(f.flags() | flag::SIGN_AWARE_ZERO_PAD);
    // "0x" and the 16 digits of a 64-bit address.
    if (f.width().is_none()) f.set_width(Some(usize{18}));
  }
  f.set_flags(f.flags() | flag::ALTERNATE);
  Result r = num::radix<num::LowerHex>(u64{address}, f);
  // `r` is held until the caller's options are back, so they are restored after an error too.
  f.set_width(old_width);
  f.set_flags(old_flags);
  return r;
}

}  // namespace quon::core::fmt
