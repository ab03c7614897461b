// Integers from text in any radix from 2 to 36.
//
//     Result<u8, ParseIntError> a = num::from_str_radix<u8>("ff", 16);    // Ok(255)
//     Result<i8, ParseIntError> b = num::from_str_radix<i8>("-128", 10);  // Ok(-128)
//     Result<u8, ParseIntError> c = num::from_str_radix<u8>("256", 10);   // Err: PosOverflow
//
// The text is an optional "+" (or "-" for signed types) and one or more
// digits: "0"-"9", then letters of either case for radixes above 10. Nothing
// else is accepted, not even surrounding spaces.
#pragma once

#include "quon/config.hpp"
#include "quon/core/num/error.hpp"
#include "quon/core/num/int_traits.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/result.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::num {

// `text` as a `T` in `radix`. Fails with `Empty` for "", `InvalidDigit` for a
// lone sign or any byte that is not a digit, `PosOverflow`/`NegOverflow` when
// the value does not fit; the first problem from the left decides.
// Panics: `radix` outside 2..=36. (One instance per type is in the library.)
template <PrimitiveInt T>
QUON_EXPORT Result<T, ParseIntError> from_str_radix(Str text, u32 radix);

}  // namespace quon::core::num
