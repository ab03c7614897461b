// Printing to the standard streams: `print`, `println`, `eprint` and
// `eprintln`, for `using namespace quon::prelude;`.
//
//     int x = 5, i = 1, n = 2;
//     println("x = {}"_f, x);           // "x = 5\n" to standard output
//     eprint("{} of {}: "_f, i, n);     // to standard error, no newline
//     println();                        // an empty line
//
// One call is one formatted write under the stream's lock: lines printed by
// different threads do not mix. A thread with a capture buffer installed
// (see quon/std/io/stdio.hpp) prints into it instead.
// Panics: the stream fails ("failed printing to stdout: " and the error).
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt/arguments.hpp"
#include "quon/core/fmt/compile/format_string.hpp"

namespace quon::std::io::stdio {

// What the print calls compile to. Panics: writing fails ("failed printing
// to stdout: " or "failed printing to stderr: ", then the error).
QUON_EXPORT void _print(const core::fmt::Arguments& args);
QUON_EXPORT void _eprint(const core::fmt::Arguments& args);
// `_eprint`, with a failure ignored.
QUON_EXPORT void attempt_print_to_stderr(const core::fmt::Arguments& args);

namespace detail {
// The format string followed by a newline.
template <core::fmt::compile::Literal L>
consteval auto with_newline() {
  char text[L.size + 2] = {};
  for (usize i = 0; i < L.size; ++i) text[i] = L.text[i];
  text[L.size] = '\n';
  return core::fmt::compile::Literal<L.size + 2>(text);
}
}  // namespace detail

template <core::fmt::compile::Literal L, class... A>
void print(core::fmt::FormatString<L> format, const A&... args) {
  _print(core::fmt::format_args(format, args...));
}
template <core::fmt::compile::Literal L, class... A>
void println(core::fmt::FormatString<L>, const A&... args) {
  _print(core::fmt::format_args(core::fmt::FormatString<detail::with_newline<L>()>(), args...));
}
inline void println() { println(core::fmt::FormatString<"">()); }

template <core::fmt::compile::Literal L, class... A>
void eprint(core::fmt::FormatString<L> format, const A&... args) {
  _eprint(core::fmt::format_args(format, args...));
}
template <core::fmt::compile::Literal L, class... A>
void eprintln(core::fmt::FormatString<L>, const A&... args) {
  _eprint(core::fmt::format_args(core::fmt::FormatString<detail::with_newline<L>()>(), args...));
}
inline void eprintln() { eprintln(core::fmt::FormatString<"">()); }

}  // namespace quon::std::io::stdio
