#include "quon/core/num/from_str_radix.hpp"

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"

namespace quon::core::num {

namespace {

[[noreturn]] QUON_COLD void radix_out_of_range(u32 radix) {
  panicking::panic_fmt(
      format_args("from_str_radix_int: must lie in the range `[2, 36]` - found {}"_f, radix),
      Location());
}

// The value of the digit `b`, or a number >= `radix` when it is none.
QUON_INLINE u32 digit_value(u8 b, u32 radix) {
  u32 d = static_cast<u32>(b) - '0';  // wraps for bytes below "0"
  if (radix > 10 && d >= 10) {
    u32 letter = (static_cast<u32>(b) | 0x20) - 'a';  // either case; wraps below "a"
    d = letter < 26 ? letter + 10 : radix;
  }
  return d;
}

// The digits [p, end) with the sign already read. `Radix` is `u32`, or a
// constant for the decimal case, which is worth its own copy of the loops.
template <PrimitiveInt T, class Radix>
QUON_INLINE Result<T, ParseIntError> parse_digits(const u8* p, const u8* end, bool negative,
                                                  Radix radix) {
  const IntErrorKind overflow = negative ? IntErrorKind::NegOverflow : IntErrorKind::PosOverflow;
  const usize digits = static_cast<usize>(end - p);

  // Few enough digits cannot overflow a 64-bit (or, for 128-bit types, a
  // 128-bit) word: 16^16 - 1 and 10^19 - 1 fit 64 bits. Such texts are
  // accumulated without checks and the magnitude compared once. The value
  // of a digit prefix only grows, so an overflow before the first bad digit
  // is exactly a prefix beyond the limit.
  using Wide = ::std::conditional_t<sizeof(T) <= 8, u64, u128>;
  constexpr bool decimal = !::std::is_same_v<Radix, u32>;
  const usize unchecked_digits = decimal       ? sizeof(Wide) * 19 / 8
                                 : radix <= 16 ? sizeof(Wide) * 2
                                               : 0;
  if (digits <= unchecked_digits) {
    using U = Unsigned<T>;
    const Wide limit = negative ? static_cast<Wide>(static_cast<U>(U(0) - static_cast<U>(MIN<T>)))
                                : static_cast<Wide>(MAX<T>);
    Wide magnitude = 0;
    for (; p != end; ++p) {
      u32 d = digit_value(*p, radix);
      if (d >= radix)
        return Err(ParseIntError(magnitude > limit ? overflow : IntErrorKind::InvalidDigit));
      magnitude = magnitude * radix + d;
    }
    if (magnitude > limit) return Err(ParseIntError(overflow));
    U bits = static_cast<U>(magnitude);
    return Ok(static_cast<T>(negative ? static_cast<U>(U(0) - bits) : bits));
  }

  // Digit by digit with overflow checks, the first problem from the left
  // deciding.
  const T base = static_cast<T>(radix);
  T result = 0;
  for (; p != end; ++p) {
    T scaled;
    bool scale_overflowed = __builtin_mul_overflow(result, base, &scaled);
    u32 d = digit_value(*p, radix);
    // A bad digit is reported even where the value already overflowed.
    if (d >= radix) return Err(ParseIntError(IntErrorKind::InvalidDigit));
    if (scale_overflowed) return Err(ParseIntError(overflow));
    bool add_overflowed = negative ? __builtin_sub_overflow(scaled, static_cast<T>(d), &result)
                                   : __builtin_add_overflow(scaled, static_cast<T>(d), &result);
    if (add_overflowed) return Err(ParseIntError(overflow));
  }
  return Ok(result);
}

}  // namespace

template <PrimitiveInt T>
Result<T, ParseIntError> from_str_radix(Str text, u32 radix) {
  if (QUON_UNLIKELY(radix < 2 || radix > 36)) radix_out_of_range(radix);
  const u8* p = text.as_ptr();
  const u8* end = p + text.len();
  if (p == end) return Err(ParseIntError(IntErrorKind::Empty));

  bool negative = false;
  if (*p == '+' || *p == '-') {
    if (end - p == 1) return Err(ParseIntError(IntErrorKind::InvalidDigit));
    if (*p == '+') {
      ++p;
    } else if (IS_SIGNED<T>) {
      negative = true;
      ++p;
    }
  }
  if (radix == 10) return parse_digits<T>(p, end, negative, ::std::integral_constant<u32, 10>());
  return parse_digits<T>(p, end, negative, radix);
}

template QUON_EXPORT Result<u8, ParseIntError> from_str_radix<u8>(Str, u32);
template QUON_EXPORT Result<u16, ParseIntError> from_str_radix<u16>(Str, u32);
template QUON_EXPORT Result<u32, ParseIntError> from_str_radix<u32>(Str, u32);
template QUON_EXPORT Result<u64, ParseIntError> from_str_radix<u64>(Str, u32);
template QUON_EXPORT Result<u128, ParseIntError> from_str_radix<u128>(Str, u32);
template QUON_EXPORT Result<i8, ParseIntError> from_str_radix<i8>(Str, u32);
template QUON_EXPORT Result<i16, ParseIntError> from_str_radix<i16>(Str, u32);
template QUON_EXPORT Result<i32, ParseIntError> from_str_radix<i32>(Str, u32);
template QUON_EXPORT Result<i64, ParseIntError> from_str_radix<i64>(Str, u32);
template QUON_EXPORT Result<i128, ParseIntError> from_str_radix<i128>(Str, u32);

}  // namespace quon::core::num
