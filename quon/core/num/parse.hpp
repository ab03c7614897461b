// `parse<T>`: a number of type `T` from its decimal text.
//
//     #include "quon/core/num/parse.hpp"
//     namespace num = quon::core::num;
//     quon::u32 a = num::parse<quon::u32>("42").unwrap();
//     double b = num::parse<double>("-1.5e3").unwrap();
//     auto zero = num::parse<num::NonZeroU8>("0");   // Err: Zero
//     auto big = num::parse<quon::i8>("128");        // Err: PosOverflow
//
// Integers go through `from_str_radix(text, 10)`, floats through `dec2flt`.
#pragma once

#include "quon/core/num/dec2flt.hpp"
#include "quon/core/num/error.hpp"
#include "quon/core/num/from_str_radix.hpp"
#include "quon/core/num/int_traits.hpp"
#include "quon/core/num/nonzero.hpp"

namespace quon::core::num {

template <class T>
inline constexpr bool IS_NON_ZERO = false;
template <class T>
inline constexpr bool IS_NON_ZERO<NonZero<T>> = true;

// A decimal integer; see `from_str_radix`.
template <class T>
  requires PrimitiveInt<T>
Result<T, ParseIntError> parse(Str text) {
  return from_str_radix<T>(text, 10);
}

// A decimal integer that must not be zero: as `parse<T::Value>`, and zero
// (also "-0" or "00") fails with `Zero`.
template <class T>
  requires IS_NON_ZERO<T>
Result<T, ParseIntError> parse(Str text) {
  auto value = QUON_TRY(from_str_radix<typename T::Value>(text, 10));
  if (value == 0) return Err(ParseIntError(IntErrorKind::Zero));
  return Ok(T::new_unchecked(value));
}

// A float; see `dec2flt`.
template <class T>
  requires dec2flt::ParsableFloat<T>
Result<T, ParseFloatError> parse(Str text) {
  return dec2flt::dec2flt<T>(text);
}

}  // namespace quon::core::num
