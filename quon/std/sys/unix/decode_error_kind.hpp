// The kind of an operating-system error code.
//
//     #include <errno.h>
//     io::error::ErrorKind k = sys::unix::decode_error_kind(ENOENT);   // ErrorKind::NotFound
#pragma once

#include "quon/config.hpp"
#include "quon/std/io/error/kind.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix {

// The kind of `errno` value `code`; `Uncategorized` for codes without one
// (among them 0 and negative codes).
QUON_EXPORT io::error::ErrorKind decode_error_kind(i32 code);

}  // namespace quon::std::sys::unix

#pragma pop_macro("unix")
