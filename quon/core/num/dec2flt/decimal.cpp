#include "quon/core/num/dec2flt/decimal.hpp"

#include "quon/core/num/dec2flt/common.hpp"
#include "quon/core/num/dec2flt/parse.hpp"

namespace quon::core::num::dec2flt::decimal {

namespace {

// Entry s (1 <= s <= 60): the decimal digit count of 2^s << 11 | the offset
// of the digits of 5^s in POW5; entries 61 to 64 close the last range.
struct LeftShiftTables {
  u16 table[65];
  u8 pow5[1308];  // the digits of 5^1, 5^2, ..., 5^60, one after another
};

constexpr LeftShiftTables make_left_shift_tables() {
  LeftShiftTables t{};
  u8 power[64] = {1};  // digits of 5^s, most significant first
  usize len = 1;
  usize offset = 0;
  for (usize s = 1; s <= 60; ++s) {
    u32 carry = 0;
    for (usize i = len; i-- > 0;) {
      u32 v = power[i] * 5u + carry;
      power[i] = static_cast<u8>(v % 10);
      carry = v / 10;
    }
    if (carry != 0) {
      for (usize i = len; i > 0; --i) power[i] = power[i - 1];
      power[0] = static_cast<u8>(carry);
      ++len;
    }
    usize pow2_digits = 0;
    for (u64 v = u64(1) << s; v != 0; v /= 10) ++pow2_digits;
    t.table[s] = static_cast<u16>(pow2_digits << 11 | offset);
    for (usize i = 0; i < len; ++i) t.pow5[offset + i] = power[i];
    offset += len;
  }
  for (usize s = 61; s < 65; ++s) t.table[s] = static_cast<u16>(offset);
  return t;
}

constexpr LeftShiftTables LEFT_SHIFT = make_left_shift_tables();
static_assert(LEFT_SHIFT.table[1] == 0x0800 && LEFT_SHIFT.table[4] == 0x1006);
static_assert(LEFT_SHIFT.table[60] >> 11 == 19 && LEFT_SHIFT.table[64] == 1308);

// Drops trailing zero digits.
void trim(Decimal& d) {
  while (d.digit_count != 0 && d.digits[d.digit_count - 1] == 0) --d.digit_count;
}

// Appends a digit; beyond capacity it is only counted.
QUON_INLINE void add_digit(Decimal& d, u8 digit) {
  if (d.digit_count < Decimal::MAX_DIGITS) d.digits[d.digit_count] = digit;
  ++d.digit_count;
}

// Stores a digit at `index` when it fits; a dropped non-zero digit marks the
// value truncated.
QUON_INLINE void put_digit(Decimal& d, usize index, u8 digit) {
  if (index < Decimal::MAX_DIGITS)
    d.digits[index] = digit;
  else if (digit != 0)
    d.truncated = true;
}

}  // namespace

u64 Decimal::round() const {
  if (digit_count == 0 || point_pos < 0) return 0;
  if (point_pos > 18) return 0xFFFFFFFFFFFFFFFF;
  usize point = static_cast<usize>(point_pos);
  u64 n = 0;
  for (usize i = 0; i < point; ++i) n = n * 10 + (i < digit_count ? digits[i] : 0);
  bool round_up = false;
  if (point < digit_count) {
    round_up = digits[point] >= 5;
    // Exactly half: to even, unless dropped digits made it more than half.
    if (digits[point] == 5 && point + 1 == digit_count)
      round_up = truncated || (point != 0 && (digits[point - 1] & 1) != 0);
  }
  return n + round_up;
}

usize number_of_digits_decimal_left_shift(const Decimal& d, usize shift) {
  u16 here = LEFT_SHIFT.table[shift & 63];
  u16 next = LEFT_SHIFT.table[(shift & 63) + 1];
  usize new_digits = here >> 11;
  usize pow5_begin = here & 0x7FF;
  usize pow5_end = next & 0x7FF;
  // One digit fewer when the digits compare below those of 5^shift.
  for (usize i = 0; i < pow5_end - pow5_begin; ++i) {
    u8 p5 = LEFT_SHIFT.pow5[pow5_begin + i];
    if (i >= d.digit_count || d.digits[i] < p5) return new_digits - 1;
    if (d.digits[i] > p5) return new_digits;
  }
  return new_digits;
}

void Decimal::left_shift(usize shift) {
  if (digit_count == 0) return;
  usize new_digits = number_of_digits_decimal_left_shift(*this, shift);
  usize read = digit_count;
  usize write = digit_count + new_digits;
  // n stays below 10 * 2^60: each step adds at most 9 << 60 to a tenth of n.
  u64 n = 0;
  while (read != 0) {
    --read;
    --write;
    n += static_cast<u64>(digits[read]) << shift;
    put_digit(*this, write, static_cast<u8>(n % 10));
    n /= 10;
  }
  while (n != 0) {
    --write;
    put_digit(*this, write, static_cast<u8>(n % 10));
    n /= 10;
  }
  digit_count += new_digits;
  if (digit_count > MAX_DIGITS) digit_count = MAX_DIGITS;
  point_pos += static_cast<i32>(new_digits);
  trim(*this);
}

void Decimal::right_shift(usize shift) {
  usize read = 0;
  usize write = 0;
  u64 n = 0;
  // Read digits until the quotient has one.
  while ((n >> shift) == 0) {
    if (read < digit_count) {
      n = n * 10 + digits[read];
      ++read;
    } else if (n == 0) {
      return;
    } else {
      while ((n >> shift) == 0) {
        n *= 10;
        ++read;
      }
      break;
    }
  }
  point_pos -= static_cast<i32>(read) - 1;
  if (point_pos < -DECIMAL_POINT_RANGE) {
    digit_count = 0;
    point_pos = 0;
    truncated = false;
    return;
  }
  const u64 mask = (u64(1) << shift) - 1;
  while (read < digit_count) {
    u8 digit = static_cast<u8>(n >> shift);
    n = 10 * (n & mask) + digits[read];
    ++read;
    digits[write] = digit;
    ++write;
  }
  while (n > 0) {
    u8 digit = static_cast<u8>(n >> shift);
    n = 10 * (n & mask);
    if (write < MAX_DIGITS) {
      digits[write] = digit;
      ++write;
    } else if (digit > 0) {
      truncated = true;
    }
  }
  digit_count = write;
  trim(*this);
}

Decimal parse_decimal(Slice<const u8> span) {
  using common::is_digit;
  Decimal d;
  const u8* const start = span.as_ptr();
  const u8* const end = start + span.len();
  const u8* p = start;
  // Computed wide, then clamped: texts of billions of digits must not wrap.
  i64 point = 0;
  while (p != end && *p == '0') ++p;
  for (; p != end && is_digit(*p); ++p) add_digit(d, *p - '0');
  if (p != end && *p == '.') {
    ++p;
    const u8* const frac_start = p;
    if (d.digit_count == 0)
      while (p != end && *p == '0') ++p;
    while (end - p >= 8 && d.digit_count + 8 < Decimal::MAX_DIGITS) {
      u64 block = common::read_u64(p);
      if (!common::is_8digits(block)) break;
      common::write_u64(&d.digits[d.digit_count], block - 0x3030303030303030);
      d.digit_count += 8;
      p += 8;
    }
    for (; p != end && is_digit(*p); ++p) add_digit(d, *p - '0');
    point = -(p - frac_start);
  }
  if (d.digit_count != 0) {
    // Trailing zeros are not digits of the value: move them to the point.
    usize trailing_zeros = 0;
    for (const u8* q = p; q != start;) {
      --q;
      if (*q == '0')
        ++trailing_zeros;
      else if (*q != '.')
        break;
    }
    d.digit_count -= trailing_zeros;
    point += static_cast<i64>(trailing_zeros + d.digit_count);
    if (d.digit_count > Decimal::MAX_DIGITS) {
      d.truncated = true;
      d.digit_count = Decimal::MAX_DIGITS;
    }
  }
  if (p != end && (*p | 0x20) == 'e') {
    ++p;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
      negative = *p == '-';
      ++p;
    }
    const i64 exponent_limit = parse::exponent_limit(span.len());
    i64 exponent = 0;
    for (; p != end && is_digit(*p); ++p)
      if (exponent < exponent_limit) exponent = exponent * 10 + (*p - '0');
    point += negative ? -exponent : exponent;
  }
  constexpr i64 POINT_LIMIT = i64(1) << 30;  // far beyond any value that is not 0 or infinite
  d.point_pos = static_cast<i32>(point < -POINT_LIMIT  ? -POINT_LIMIT
                                 : point > POINT_LIMIT ? POINT_LIMIT
                                                       : point);
  for (usize i = d.digit_count; i < Decimal::MAX_DIGITS_WITHOUT_OVERFLOW; ++i) d.digits[i] = 0;
  return d;
}

}  // namespace quon::core::num::dec2flt::decimal
