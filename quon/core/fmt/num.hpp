// Formatting of integers.
#pragma once

#include <concepts>

#include "quon/config.hpp"
#include "quon/core/fmt/formatter.hpp"

namespace quon::core::fmt {

template <class T>
concept Integer = ::std::integral<T> && !::std::same_as<T, bool> && !::std::same_as<T, char> &&
                  !::std::same_as<T, char8_t> && !::std::same_as<T, char16_t> &&
                  !::std::same_as<T, char32_t> && !::std::same_as<T, wchar_t>;
template <class T>
concept Integer128 = ::std::same_as<T, u128> || ::std::same_as<T, i128>;

namespace num {
// Decimal of the magnitude, with the sign passed to `pad_integral`.
QUON_EXPORT Result fmt_u64(u64 magnitude, bool is_nonnegative, Formatter& f);
QUON_EXPORT Result fmt_u128(u128 magnitude, bool is_nonnegative, Formatter& f);

template <class T>
constexpr auto magnitude(T v) {
  using U = ::std::make_unsigned_t<T>;
  if constexpr (::std::is_signed_v<T>)
    return v < 0 ? static_cast<U>(U(0) - static_cast<U>(v)) : static_cast<U>(v);
  else
    return v;
}
}  // namespace num

template <class T>
  requires Integer<T> || Integer128<T>
struct Display<T> {
  static Result fmt(T v, Formatter& f) {
    bool nonneg = !(v < 0);
    if constexpr (sizeof(T) > 8)
      return num::fmt_u128(static_cast<u128>(num::magnitude(v)), nonneg, f);
    else
      return num::fmt_u64(static_cast<u64>(num::magnitude(v)), nonneg, f);
  }
};

template <class T>
  requires Integer<T> || Integer128<T>
struct Debug<T> : Display<T> {};

}  // namespace quon::core::fmt
