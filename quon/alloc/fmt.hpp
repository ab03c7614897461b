// `alloc::fmt::format`: formatting into a new `String`.
//
//     String s = alloc::fmt::format("{:>5}|{:<5}|"_f, 42, Str("ab"));  // "   42|ab   |"
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/config.hpp"
#include "quon/core/fmt.hpp"

namespace quon::alloc::fmt {

// Appends the output of `args` to `out`.
// Panics: a formatting function returned an error.
QUON_EXPORT void format_into(String& out, core::fmt::Arguments args);

// The output of `args`, in a string pre-sized from the literal text. Inline,
// so that the string belongs to the caller's frame while the arguments'
// formatting functions run: one that panics leaves no buffer behind.
inline String format_inner(core::fmt::Arguments args) {
  String out = String::with_capacity(args.estimated_capacity());
  format_into(out, args);
  return out;
}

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
