// The errors of text conversion: `Utf8Error` (bytes that are not UTF-8) and
// `ParseBoolError` (text that is neither "true" nor "false").
//
//     const u8 bytes[] = {'a', 'b', 'c', 0xFF};
//     Result<Str, Utf8Error> r = core::str::from_utf8(bytes);
//     if (r.is_err()) print("{}"_f, r.unwrap_err_unchecked());
//     // "invalid utf-8 sequence of 1 bytes from index 3"
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"

namespace quon::core::str::error {

// Where bytes stopped being UTF-8, and how.
class Utf8Error {
 public:
  constexpr Utf8Error(usize valid_up_to, Option<u8> error_len)
      : valid_up_to_(valid_up_to), error_len_(error_len) {}

  // Length of the longest valid prefix: where the invalid sequence starts.
  constexpr usize valid_up_to() const { return valid_up_to_; }
  // Length of the invalid sequence (1 to 3), or `None` when the input ended
  // inside a sequence that more bytes could have completed.
  constexpr Option<u8> error_len() const { return error_len_; }
  Str description() const { return "invalid utf-8: corrupt contents"; }
  constexpr bool operator==(const Utf8Error&) const = default;

 private:
  usize valid_up_to_;
  Option<u8> error_len_;
};

// Text that does not spell a bool.
class ParseBoolError {
 public:
  Str description() const { return "failed to parse bool"; }
  constexpr bool operator==(const ParseBoolError&) const = default;
};

}  // namespace quon::core::str::error

namespace quon::core::str {
using error::ParseBoolError;
using error::Utf8Error;
}  // namespace quon::core::str

namespace quon::core::fmt {
template <>
struct Debug<str::Utf8Error> {
  static Result fmt(const str::Utf8Error& e, Formatter& f) {
    return f.debug_struct_field2_finish("Utf8Error", "valid_up_to", e.valid_up_to(), "error_len",
                                        e.error_len());
  }
};

// "invalid utf-8 sequence of {n} bytes from index {i}" or
// "incomplete utf-8 byte sequence from index {i}"; width and fill do not apply.
template <>
struct Display<str::Utf8Error> {
  static Result fmt(const str::Utf8Error& e, Formatter& f) {
    if (e.error_len().is_some())
      return f.write_fmt(format_args("invalid utf-8 sequence of {} bytes from index {}"_f,
                                     e.error_len().unwrap_unchecked(), e.valid_up_to()));
    return f.write_fmt(
        format_args("incomplete utf-8 byte sequence from index {}"_f, e.valid_up_to()));
  }
};

template <>
struct Debug<str::ParseBoolError> {
  static Result fmt(const str::ParseBoolError&, Formatter& f) {
    return f.write_str("ParseBoolError");
  }
};
template <>
struct Display<str::ParseBoolError> {
  static Result fmt(const str::ParseBoolError&, Formatter& f) {
    return f.pad("provided string was not `true` or `false`");
  }
};
}  // namespace quon::core::fmt
