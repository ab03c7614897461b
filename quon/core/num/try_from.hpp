// Checked conversion between integer types.
//
//     Result<u8, TryFromIntError> a = num::try_from<u8>(200);   // Ok(200)
//     Result<u8, TryFromIntError> b = num::try_from<u8>(-1);    // Err
#pragma once

#include "quon/core/num/error.hpp"
#include "quon/core/num/int_traits.hpp"
#include "quon/core/result.hpp"

namespace quon::core::num {

// `value` as a `To`, or `TryFromIntError` when it is out of `To`'s range.
template <PrimitiveInt To, PrimitiveInt From>
constexpr Result<To, TryFromIntError> try_from(From value) {
  bool fits;
  if constexpr (IS_SIGNED<From> == IS_SIGNED<To>) {
    fits = MIN<To> <= value && value <= MAX<To>;
  } else if constexpr (IS_SIGNED<From>) {
    fits = value >= 0 && static_cast<Unsigned<From>>(value) <= MAX<To>;
  } else {
    fits = value <= static_cast<Unsigned<To>>(MAX<To>);
  }
  if (!fits) return Err(TryFromIntError{});
  return Ok(static_cast<To>(value));
}

}  // namespace quon::core::num
