// The locks' checks of POSIX results that must be 0.
#pragma once

#include "quon/core/panic/location.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::locks {

// Panics with "called `Result::unwrap()` on an `Err` value" and the `io::Error`
// of `code`.
[[noreturn]] void os_error_failed(int code, Location loc);

}  // namespace quon::std::sys::unix::locks

#pragma pop_macro("unix")
