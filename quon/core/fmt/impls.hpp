// Display and Debug of the basic types: text, bool, characters, `Error`,
// `Alignment`, the unit value and `Arguments`.
#pragma once

#include "quon/core/fmt/formatter.hpp"

namespace quon::core::fmt {

template <>
struct Display<Str> {
  static Result fmt(Str s, Formatter& f) { return f.pad(s); }
};

template <>
struct Display<bool> {
  static Result fmt(bool b, Formatter& f) { return f.pad(b ? Str("true") : Str("false")); }
};
template <>
struct Debug<bool> : Display<bool> {};

template <>
struct Display<Char> {
  static Result fmt(Char c, Formatter& f) {
    if (f.width().is_none() && f.precision().is_none()) return f.write_char(c);
    u8 buf[4];
    return f.pad(Str::from_utf8_unchecked(buf, c.encode_utf8_raw(buf)));
  }
};

template <>
struct Display<Error> {
  static Result fmt(const Error&, Formatter& f) {
    return f.pad("an error occurred when formatting an argument");
  }
};
template <>
struct Debug<Error> {
  static Result fmt(const Error&, Formatter& f) { return f.write_str("Error"); }
};

template <>
struct Debug<Alignment> {
  static Result fmt(Alignment a, Formatter& f) {
    return f.write_str(a == Alignment::Left    ? Str("Left")
                       : a == Alignment::Right ? Str("Right")
                                               : Str("Center"));
  }
};

// The unit value `()`, which is what a `Result<void, E>` holds on success.
template <>
struct Debug<result::detail::Unit> {
  static Result fmt(const result::detail::Unit&, Formatter& f) { return f.pad("()"); }
};

// A nested record runs with its own options; the formatter's are ignored.
template <>
struct Display<Arguments> {
  static Result fmt(const Arguments& a, Formatter& f) { return f.write_fmt(a); }
};
template <>
struct Debug<Arguments> : Display<Arguments> {};

}  // namespace quon::core::fmt
