// The panic entry points. Each raises a panic, reporting the given location,
// and never returns. Whether a panic unwinds or aborts is decided by the
// panic runtime of the operating-system layer.
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt/traits.hpp"
#include "quon/core/primitive.hpp"

namespace quon::core::fmt {
class Arguments;
}
namespace quon::core::str {
class Str;
}
namespace quon::core::panic::location {
class Location;
}
namespace quon {
using core::panic::location::Location;
using core::str::Str;
}  // namespace quon

namespace quon::core::panicking {

// The formatted `args`; can unwind.
[[noreturn]] QUON_EXPORT void panic_fmt(const fmt::Arguments& args, Location loc);
// The same, but the panic cannot unwind: the process aborts after the report.
[[noreturn]] QUON_EXPORT void panic_nounwind_fmt(const fmt::Arguments& args, Location loc);
// The fixed text `msg`.
[[noreturn]] QUON_EXPORT void panic(Str msg, Location loc);
// The fixed text `msg`; cannot unwind; reports a place inside the library.
[[noreturn]] QUON_EXPORT void panic_nounwind(Str msg);
// "{}" of `msg`.
[[noreturn]] QUON_EXPORT void panic_str(Str msg, Location loc);
[[noreturn]] QUON_EXPORT void panic_display(Str msg, Location loc);
// "index out of bounds: the len is {len} but the index is {index}"
[[noreturn]] QUON_EXPORT void panic_bounds_check(usize index, usize len, Location loc);
// "panic in a function that cannot unwind"; cannot unwind.
[[noreturn]] QUON_EXPORT void panic_cannot_unwind();
// The text of `args`, which must be literal text only (at most one piece, no
// arguments): the form of panics evaluated at compile time.
[[noreturn]] QUON_EXPORT void const_panic_fmt(const fmt::Arguments& args, Location loc);

// Which assertion failed: `==`, `!=` or a pattern match.
enum class AssertKind : u8 { Eq, Ne, Match };

// The failure of an assertion comparing `left` with `right`:
//     assertion failed: `(left == right)`
//       left: `1`,
//      right: `2`
// followed by ": " and the message when `args` is not null. The values are
// shown by the given formatting functions.
[[noreturn]] QUON_EXPORT void assert_failed_inner(AssertKind kind, const void* left,
                                                  fmt::FormatFn left_fmt, const void* right,
                                                  fmt::FormatFn right_fmt,
                                                  const fmt::Arguments* args, Location loc);

// `left` and `right` by their Debug forms; `kind` is `Eq` or `Ne`.
template <class L, class R>
[[noreturn]] void assert_failed(AssertKind kind, const L& left, const R& right,
                                const fmt::Arguments* args, const Location& loc) {
  static_assert(fmt::Implements<fmt::Debug, L> && fmt::Implements<fmt::Debug, R>,
                "an assertion shows both sides with Debug");
  assert_failed_inner(kind, &left, &fmt::format_erased<fmt::Debug, L>, &right,
                      &fmt::format_erased<fmt::Debug, R>, args, loc);
}

// A value that did not match `pattern`, the pattern's source text.
template <class L>
[[noreturn]] void assert_matches_failed(const L& left, const Str& pattern,
                                        const fmt::Arguments* args, const Location& loc) {
  static_assert(fmt::Implements<fmt::Debug, L>, "an assertion shows its value with Debug");
  assert_failed_inner(AssertKind::Match, &left, &fmt::format_erased<fmt::Debug, L>, &pattern,
                      &fmt::format_erased<fmt::Display, Str>, args, loc);
}

}  // namespace quon::core::panicking

namespace quon::core::fmt {
template <>
struct Debug<panicking::AssertKind> {
  QUON_EXPORT static Result fmt(panicking::AssertKind kind, Formatter& f);
};
}  // namespace quon::core::fmt

// Callers need `Location` complete; included last because it includes us.
#include "quon/core/panic/location.hpp"
