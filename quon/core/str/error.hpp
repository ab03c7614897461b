// `Utf8Error`: where and how bytes failed to be UTF-8.
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"

namespace quon::core::str::error {

class Utf8Error {
 public:
  constexpr Utf8Error(usize valid_up_to, Option<u8> error_len)
      : valid_up_to_(valid_up_to), error_len_(error_len) {}

  // Length of the longest valid prefix.
  constexpr usize valid_up_to() const { return valid_up_to_; }
  // Length of the invalid sequence (1 to 3), or `None` when the input ended
  // inside a sequence.
  constexpr Option<u8> error_len() const { return error_len_; }
  constexpr bool operator==(const Utf8Error&) const = default;

 private:
  usize valid_up_to_;
  Option<u8> error_len_;
};

}  // namespace quon::core::str::error

namespace quon::core::str {
using error::Utf8Error;
}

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
    return f.write_fmt(format_args("incomplete utf-8 byte sequence from index {}"_f, e.valid_up_to()));
  }
};
}  // namespace quon::core::fmt
