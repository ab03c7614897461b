// The one way the library aborts the process.
//
//     void check(bool state_is_corrupt) {
//       if (state_is_corrupt) sys::unix::abort_internal();
//     }
//
// Nothing is cleaned up: no buffered output is flushed, no `atexit` function
// or destructor runs. The process dies by SIGABRT.
#pragma once

#include "quon/config.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix {

// The C library's `abort()`.
[[noreturn]] QUON_EXPORT void abort_internal();

}  // namespace quon::std::sys::unix

#pragma pop_macro("unix")
