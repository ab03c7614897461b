// `alloc::fmt::format`: formatting into a new `String`.
//
//     String s = alloc::fmt::format("{:>5}|{:<5}|"_f, 42, Str("ab"));  // "   42|ab   |"
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"

namespace quon::alloc::fmt {

// The output of `args`, in a string pre-sized from the literal text.
// Panics: a formatting function returned an error.
QUON_EXPORT String format_inner(core::fmt::Arguments args);

// The text of `args`; a record with no arguments is copied without running.
inline String format(core::fmt::Arguments args) {
  Option<Str> s = args.as_str();
  if (s.is_some()) return String::from(s.unwrap_unchecked());
  return format_inner(args);
}

template <core::fmt::compile::Literal L, class... A>
String format(core::fmt::FormatString<L> f, const A&... args) {
  return format(core::fmt::Arguments(format_args(f, args...)));
}

}  // namespace quon::alloc::fmt

namespace quon {
using alloc::fmt::format;
}
