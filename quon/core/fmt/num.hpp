// Formatting of integers and pointers: decimal (`{}`), binary (`{:b}`),
// octal (`{:o}`), hexadecimal (`{:x}`, `{:X}`), exponent form (`{:e}`,
// `{:E}`), Debug (`{:?}`, decimal unless `{:x?}`/`{:X?}`) and addresses
// (`{:p}`, and `{:?}` of a raw pointer).
//
//     int x = 0;
//     String s = format("{:#010x}|{:+}|{:e}|{:p}"_f, 255u, 5, 1200, &x);
//     // "0x000000ff|+5|1.2e3|0x7ffd5c1e0a3c"
//
// Every form hands its digits to `Formatter::pad_integral` (exponent form to
// `pad_formatted_parts`), so sign, prefix, width, fill and zero padding
// behave alike. Signed values in binary, octal and hexadecimal print the
// bits of their two's complement: -1i8 in `{:x}` is "ff".
#pragma once

#include <concepts>
#include <type_traits>

#include "quon/config.hpp"
#include "quon/core/fmt/formatter.hpp"

namespace quon::core::fmt {

// The primitive integers: neither `bool` nor a character type.
template <class T>
concept Integer = (::std::integral<T> && !::std::same_as<T, bool> && !::std::same_as<T, char> &&
                   !::std::same_as<T, char8_t> && !::std::same_as<T, char16_t> &&
                   !::std::same_as<T, char32_t> && !::std::same_as<T, wchar_t>) ||
                  ::std::same_as<T, u128> || ::std::same_as<T, i128>;

// An address as "0x" and lower-case hexadecimal digits. With `alternate` it is
// zero-padded to 18 characters unless a width is given. The formatter's width
// and flags are put back before returning, on failure too.
QUON_EXPORT Result pointer_fmt_inner(usize address, Formatter& f);

namespace num {

// "00" "01" ... "99": the two digits of k at index 2k.
struct DigitPairs {
  u8 bytes[200];
};
consteval DigitPairs make_digit_pairs() {
  DigitPairs t{};
  for (u8 k = 0; k < 100; ++k) {
    t.bytes[2 * k] = static_cast<u8>('0' + k / 10);
    t.bytes[2 * k + 1] = static_cast<u8>('0' + k % 10);
  }
  return t;
}
inline constexpr DigitPairs DIGIT_PAIRS = make_digit_pairs();

// `m` (below 100) in decimal, through `pad_integral` as every number goes.
QUON_INLINE Result write_below_100(u32 m, bool is_nonnegative, Formatter& f) {
  u8 buf[2];
  __builtin_memcpy(buf, DIGIT_PAIRS.bytes + 2 * m, 2);
  const usize skip = m < 10 ? 1 : 0;
  return f.pad_integral(is_nonnegative, "", Str::from_utf8_unchecked(buf + skip, 2 - skip));
}

// Raises "number not in the range 0..={max}: {x}".
[[noreturn]] QUON_EXPORT void digit_out_of_range(u8 max, u8 x, Location loc);

// The radixes of `{:b}`, `{:o}`, `{:x}` and `{:X}`: base (as a shift), the
// prefix written under `alternate`, and the digit of a value below the base.
// Panics (`digit`): `x` is not below the base.
struct QUON_EXPORT Binary {
  static constexpr u32 SHIFT = 1;
  static constexpr Str PREFIX = "0b";
  static constexpr u8 digit(u8 x) {
    return x <= 1 ? u8('0' + x) : (digit_out_of_range(1, x, {}), 0);
  }
};
struct QUON_EXPORT Octal {
  static constexpr u32 SHIFT = 3;
  static constexpr Str PREFIX = "0o";
  static constexpr u8 digit(u8 x) {
    return x <= 7 ? u8('0' + x) : (digit_out_of_range(7, x, {}), 0);
  }
};
struct QUON_EXPORT LowerHex {
  static constexpr u32 SHIFT = 4;
  static constexpr Str PREFIX = "0x";
  static constexpr u8 digit(u8 x) {
    return x <= 9 ? u8('0' + x) : x <= 15 ? u8('a' + x - 10) : (digit_out_of_range(15, x, {}), 0);
  }
};
struct QUON_EXPORT UpperHex {
  static constexpr u32 SHIFT = 4;
  static constexpr Str PREFIX = "0x";
  static constexpr u8 digit(u8 x) {
    return x <= 9 ? u8('0' + x) : x <= 15 ? u8('A' + x - 10) : (digit_out_of_range(15, x, {}), 0);
  }
};

// Writes the decimal digits of `n` ending before `buf[curr]` and moves `curr`
// back to the first digit. Panics: `curr` is 19 or less ("assertion failed:
// *curr > 19"), too little room for the 20 digits `n` may have.
QUON_EXPORT void parse_u64_into(u64 n, u8 (&buf)[39], usize& curr);

// Decimal of a magnitude, with a "-" when `is_nonnegative` is false.
QUON_EXPORT Result fmt_u128(u128 n, bool is_nonnegative, Formatter& f);
// Exponent form ("1.234e3"), honouring the precision as the number of
// digits after the point (rounding half up).
QUON_EXPORT Result exp_u128(u128 n, bool is_nonnegative, bool upper, Formatter& f);

// `value` in the radix `R` (one of the four above), as its unsigned bits.
// Defined for `u8` ... `u128`.
template <class R, class U>
QUON_EXPORT Result fmt_radix(U value, Formatter& f);

namespace imp {
QUON_EXPORT Result fmt_u8(u8 n, bool is_nonnegative, Formatter& f);
QUON_EXPORT Result fmt_u16(u16 n, bool is_nonnegative, Formatter& f);
QUON_EXPORT Result fmt_u32(u32 n, bool is_nonnegative, Formatter& f);
QUON_EXPORT Result fmt_u64(u64 n, bool is_nonnegative, Formatter& f);
QUON_EXPORT Result exp_u64(u64 n, bool is_nonnegative, bool upper, Formatter& f);
}  // namespace imp

// The unsigned type of the same width as the integer `T`.
template <class T>
using Unsigned = ::std::conditional_t<
    sizeof(T) == 1, u8,
    ::std::conditional_t<sizeof(T) == 2, u16,
                         ::std::conditional_t<sizeof(T) == 4, u32,
                                              ::std::conditional_t<sizeof(T) == 8, u64, u128>>>>;

template <class T>
constexpr bool is_nonnegative(T v) {
  if constexpr (T(-1) < T(0))
    return v >= 0;
  else
    return true;
}

// The absolute value of `v` as unsigned; the minimum keeps its full magnitude.
template <class T>
constexpr Unsigned<T> magnitude(T v) {
  using U = Unsigned<T>;
  return is_nonnegative(v) ? static_cast<U>(v) : static_cast<U>(U(0) - static_cast<U>(v));
}

}  // namespace num

template <Integer T>
struct Display<T> {
  static Result fmt(T v, Formatter& f) {
    bool nonneg = num::is_nonnegative(v);
    auto m = num::magnitude(v);
    // Most numbers printed are small: below 100, with the default options,
    // they go to the sink from here, as the library would write them.
    if (m < 100 && f.writes_integral_plainly())
      return num::write_below_100(static_cast<u32>(m), nonneg, f);
    if constexpr (sizeof(T) == 1)
      return num::imp::fmt_u8(m, nonneg, f);
    else if constexpr (sizeof(T) == 2)
      return num::imp::fmt_u16(m, nonneg, f);
    else if constexpr (sizeof(T) == 4)
      return num::imp::fmt_u32(m, nonneg, f);
    else if constexpr (sizeof(T) == 8)
      return num::imp::fmt_u64(m, nonneg, f);
    else
      return num::fmt_u128(m, nonneg, f);
  }
};

template <Integer T>
struct Binary<T> {
  static Result fmt(T v, Formatter& f) {
    return num::fmt_radix<num::Binary>(num::Unsigned<T>(v), f);
  }
};
template <Integer T>
struct Octal<T> {
  static Result fmt(T v, Formatter& f) {
    return num::fmt_radix<num::Octal>(num::Unsigned<T>(v), f);
  }
};
template <Integer T>
struct LowerHex<T> {
  static Result fmt(T v, Formatter& f) {
    return num::fmt_radix<num::LowerHex>(num::Unsigned<T>(v), f);
  }
};
template <Integer T>
struct UpperHex<T> {
  static Result fmt(T v, Formatter& f) {
    return num::fmt_radix<num::UpperHex>(num::Unsigned<T>(v), f);
  }
};

template <Integer T>
struct LowerExp<T> {
  static Result fmt(T v, Formatter& f) {
    if constexpr (sizeof(T) == 16)
      return num::exp_u128(num::magnitude(v), num::is_nonnegative(v), false, f);
    else
      return num::imp::exp_u64(num::magnitude(v), num::is_nonnegative(v), false, f);
  }
};
template <Integer T>
struct UpperExp<T> {
  static Result fmt(T v, Formatter& f) {
    if constexpr (sizeof(T) == 16)
      return num::exp_u128(num::magnitude(v), num::is_nonnegative(v), true, f);
    else
      return num::imp::exp_u64(num::magnitude(v), num::is_nonnegative(v), true, f);
  }
};

// Decimal, or hexadecimal under `{:x?}` / `{:X?}`.
template <Integer T>
struct Debug<T> {
  static Result fmt(T v, Formatter& f) {
    if (f.debug_lower_hex()) return LowerHex<T>::fmt(v, f);
    if (f.debug_upper_hex()) return UpperHex<T>::fmt(v, f);
    return Display<T>::fmt(v, f);
  }
};

// Raw pointers and function pointers print their address.
template <class T>
  requires ::std::is_object_v<T> || ::std::is_void_v<T> || ::std::is_function_v<T>
struct Pointer<T*> {
  static Result fmt(T* p, Formatter& f) { return pointer_fmt_inner(reinterpret_cast<usize>(p), f); }
};
template <class T>
  requires ::std::is_object_v<T> || ::std::is_void_v<T> || ::std::is_function_v<T>
struct Debug<T*> : Pointer<T*> {};

}  // namespace quon::core::fmt
