// The calling thread's `errno` and the text of an error code.
//
//     #include <errno.h>
//     i32 code = os::get_errno();
//     String text = os::error_string(ENOENT);   // "No such file or directory"
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/config.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::os {

// The calling thread's last error code (`errno`, which the C library defines
// as a macro, so the function cannot carry its name).
QUON_EXPORT i32 get_errno();
// Sets the calling thread's error code.
QUON_EXPORT void set_errno(i32 code);

// The platform's text for `code` (from `strerror_r`), decoded lossily as
// UTF-8. Unknown codes give whatever text the C library writes for them.
// Panics: `strerror_r` reports a failure ("strerror_r failure").
QUON_EXPORT String error_string(i32 code);

}  // namespace quon::std::sys::unix::os

#pragma pop_macro("unix")
