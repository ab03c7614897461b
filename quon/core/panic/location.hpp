// `Location`: the source position a panic reports.
//
//     void check(usize i, Location loc = {});   // `{}` captures the caller
//
// A defaulted `Location` parameter written as `= {}` records the call site of
// the function that declares it, so panics name the caller's line, not ours.
#pragma once

#include "quon/core/primitive.hpp"

// GCC 12 has no `__builtin_COLUMN`; Clang 14 has no `<source_location>`.
#if __has_builtin(__builtin_COLUMN)
#define QUON_CALLER_FILE __builtin_FILE()
#define QUON_CALLER_LINE __builtin_LINE()
#define QUON_CALLER_COLUMN __builtin_COLUMN()
#else
#include <source_location>
#define QUON_CALLER_FILE ::std::source_location::current().file_name()
#define QUON_CALLER_LINE ::std::source_location::current().line()
#define QUON_CALLER_COLUMN ::std::source_location::current().column()
#endif

namespace quon::core::str {
class Str;
}

namespace quon::core::panic::location {

class Location {
 public:
  // The call site, when used as a defaulted argument (`Location loc = {}`).
  consteval Location(const char* file = QUON_CALLER_FILE, u32 line = QUON_CALLER_LINE,
                     u32 col = QUON_CALLER_COLUMN)
      : file_(file), file_len_(__builtin_strlen(file)), line_(line), col_(col) {}

  // A location built from parts, for code that reports a fixed place.
  static constexpr Location internal_constructor(const char* file, usize file_len, u32 line,
                                                 u32 col) {
    return Location(file, file_len, line, col);
  }

  constexpr str::Str file() const;
  constexpr u32 line() const { return line_; }
  constexpr u32 col() const { return col_; }

 private:
  constexpr Location(const char* file, usize file_len, u32 line, u32 col)
      : file_(file), file_len_(file_len), line_(line), col_(col) {}

  const char* file_;
  usize file_len_;
  u32 line_;
  u32 col_;
};

}  // namespace quon::core::panic::location

#undef QUON_CALLER_FILE
#undef QUON_CALLER_LINE
#undef QUON_CALLER_COLUMN

namespace quon {
using core::panic::location::Location;
}

// `Location::file` is defined with the text view (str/view.hpp), which itself
// takes locations; this header stays a leaf so that either may come first.
