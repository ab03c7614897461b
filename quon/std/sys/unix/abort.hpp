// The one way the library aborts the process.
//
//     if (state_is_corrupt) sys::unix::abort_internal();
//
// Nothing is cleaned up: no buffered output is flushed, no `atexit` function
// or destructor runs. The process dies by SIGABRT.
#pragma once

#include "quon/config.hpp"

namespace quon::std::sys::unix {

// The C library's `abort()`.
[[noreturn]] QUON_EXPORT void abort_internal();

}  // namespace quon::std::sys::unix
