// The errors of integer parsing and conversion: `ParseIntError` with its
// `IntErrorKind`, and `TryFromIntError`.
//
//     Result<u8, ParseIntError> r = num::from_str_radix<u8>("300", 10);
//     r.unwrap_err().kind() == IntErrorKind::PosOverflow;
//     format("{}"_f, r.unwrap_err());   // "number too large to fit in target type"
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
  static Str name(core::num::IntErrorKind kind) {
    switch (kind) {
      case core::num::IntErrorKind::Empty: return "Empty";
      case core::num::IntErrorKind::InvalidDigit: return "InvalidDigit";
      case core::num::IntErrorKind::PosOverflow: return "PosOverflow";
      case core::num::IntErrorKind::NegOverflow: return "NegOverflow";
      case core::num::IntErrorKind::Zero: return "Zero";
    }
    return "";
  }
  static Result fmt(core::num::IntErrorKind kind, Formatter& f) { return f.write_str(name(kind)); }
};

template <>
struct Display<core::num::ParseIntError> {
  static Result fmt(const core::num::ParseIntError& e, Formatter& f) { return f.pad(e.description()); }
};
// "ParseIntError { kind: Empty }"; alternate: one field per line.
template <>
struct Debug<core::num::ParseIntError> {
  static Result fmt(const core::num::ParseIntError& e, Formatter& f) {
    Str kind = Debug<core::num::IntErrorKind>::name(e.kind());
    if (f.alternate()) return f.write_fmt(format_args("ParseIntError {{\n    kind: {},\n}}"_f, kind));
    return f.write_fmt(format_args("ParseIntError {{ kind: {} }}"_f, kind));
  }
};

template <>
struct Display<core::num::TryFromIntError> {
  static Result fmt(const core::num::TryFromIntError& e, Formatter& f) { return f.pad(e.description()); }
};
// "TryFromIntError(())"; alternate: the unit on its own line.
template <>
struct Debug<core::num::TryFromIntError> {
  static Result fmt(const core::num::TryFromIntError&, Formatter& f) {
    return f.write_str(f.alternate() ? Str("TryFromIntError(\n    (),\n)") : Str("TryFromIntError(())"));
  }
};

}  // namespace quon::core::fmt
