// `Decimal`: an exact decimal of up to 768 digits, the slow but certain path
// of float parsing. 768 digits decide the rounding of any 64-bit float.
//
//     Decimal d = decimal::parse_decimal(Str("2.5").as_bytes());
//     d.round();   // 2 (ties to even)
#pragma once

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/str/view.hpp"
#include "quon/core/slice/slice.hpp"

namespace quon::core::num::dec2flt::decimal {

// The value 0.d1 d2 ... d(digit_count) * 10^point_pos.
struct Decimal {
  static constexpr usize MAX_DIGITS = 768;
  // Digits that always fit a u64; this many are zero-filled after parsing.
  static constexpr usize MAX_DIGITS_WITHOUT_OVERFLOW = 19;
  // Beyond this the value is zero (or infinite) for every float type.
  static constexpr i32 DECIMAL_POINT_RANGE = 2047;

  usize digit_count = 0;
  i32 point_pos = 0;
  // Non-zero digits were dropped beyond MAX_DIGITS.
  bool truncated = false;
  u8 digits[MAX_DIGITS] = {};  // each 0-9

  // The nearest u64 to the value, ties to even; u64 max when it is 10^19 or
  // more.
  QUON_EXPORT u64 round() const;
  // Multiplies the value by 2^shift, 1 <= shift <= 60.
  QUON_EXPORT void left_shift(usize shift);
  // Divides the value by 2^shift, 1 <= shift <= 60.
  QUON_EXPORT void right_shift(usize shift);
};

// The decimal that `span`, a literal that `parse_number` accepted, spells.
QUON_EXPORT Decimal parse_decimal(Slice<const u8> span);

// How many digits `d.left_shift(shift)` adds in front of the point.
QUON_EXPORT usize number_of_digits_decimal_left_shift(const Decimal& d, usize shift);

}  // namespace quon::core::num::dec2flt::decimal

namespace quon::core::num::dec2flt {
using decimal::Decimal;
}
