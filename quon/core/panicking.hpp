// The panic entry points. Each raises a panic, reporting the given location,
// and never returns. Whether a panic unwinds or aborts is decided by the
// panic runtime of the operating-system layer.
#pragma once

#include "quon/config.hpp"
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
}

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

}  // namespace quon::core::panicking

// Callers need `Location` complete; included last because it includes us.
#include "quon/core/panic/location.hpp"
