// `alloc::str`: text operations that need the heap.
//
//     String target = String::from("longer text");
//     str::clone_into("short", target);   // reuses target's buffer
#pragma once

#include "quon/alloc/string.hpp"
#include "quon/config.hpp"

namespace quon::alloc::str {

// Makes `target` equal to `source`: the common prefix is overwritten in
// place and the rest appended, reusing `target`'s buffer. `source` may be a
// view of `target`.
QUON_EXPORT void clone_into(Str source, String& target);

}  // namespace quon::alloc::str
