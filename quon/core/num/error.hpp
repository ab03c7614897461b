// The errors of integer parsing and conversion: `ParseIntError` with its
// `IntErrorKind`, and `TryFromIntError`.
//
//     ParseIntError e(IntErrorKind::PosOverflow);   // from_str_radix<u8>("300", 10)
//     String s = format("{}"_f, e);                 // "number too large to fit in target type"
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::num::error {

// Why a text is not an integer of the requested type.
enum class IntErrorKind : u8 {
  Empty = 0,         // the text is empty
  InvalidDigit = 1,  // a byte that is not a digit of the radix (or a lone sign)
  PosOverflow = 2,   // above the type's maximum
  NegOverflow = 3,   // below the type's minimum
  Zero = 4,          // zero, for a non-zero type
};

class ParseIntError {
 public:
  constexpr explicit ParseIntError(IntErrorKind kind) : kind_(kind) {}

  constexpr IntErrorKind kind() const { return kind_; }
  // The message that Display writes.
  constexpr Str description() const {
    switch (kind_) {
      case IntErrorKind::Empty: return "cannot parse integer from empty string";
      case IntErrorKind::InvalidDigit: return "invalid digit found in string";
      case IntErrorKind::PosOverflow: return "number too large to fit in target type";
      case IntErrorKind::NegOverflow: return "number too small to fit in target type";
      case IntErrorKind::Zero: return "number would be zero for non-zero type";
    }
    return "";
  }
  constexpr bool operator==(const ParseIntError&) const = default;

 private:
  IntErrorKind kind_;
};

// An integer conversion whose value does not fit the target type.
struct TryFromIntError {
  constexpr Str description() const { return "out of range integral type conversion attempted"; }
  constexpr bool operator==(const TryFromIntError&) const = default;
};

}  // namespace quon::core::num::error

namespace quon::core::num {
using error::IntErrorKind;
using error::ParseIntError;
using error::TryFromIntError;
}  // namespace quon::core::num

namespace quon::core::fmt {

template <>
struct Debug<core::num::IntErrorKind> {
  static Result fmt(core::num::IntErrorKind kind, Formatter& f) {
    using enum core::num::IntErrorKind;
    switch (kind) {
      case Empty: return f.write_str("Empty");
      case InvalidDigit: return f.write_str("InvalidDigit");
      case PosOverflow: return f.write_str("PosOverflow");
      case NegOverflow: return f.write_str("NegOverflow");
      case Zero: return f.write_str("Zero");
    }
    return Ok();
  }
};

template <>
struct Display<core::num::ParseIntError> {
  static Result fmt(const core::num::ParseIntError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
template <>
struct Debug<core::num::ParseIntError> {
  static Result fmt(const core::num::ParseIntError& e, Formatter& f) {
    return f.debug_struct_field1_finish("ParseIntError", "kind", e.kind());
  }
};

template <>
struct Display<core::num::TryFromIntError> {
  static Result fmt(const core::num::TryFromIntError& e, Formatter& f) {
    return f.pad(e.description());
  }
};
template <>
struct Debug<core::num::TryFromIntError> {
  static Result fmt(const core::num::TryFromIntError&, Formatter& f) {
    return f.debug_tuple_field1_finish("TryFromIntError", result::detail::Unit{});
  }
};

}  // namespace quon::core::fmt
