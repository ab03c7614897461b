// `_NSGetExecutablePath`: the path the program was started by.
//
//     uint32_t size = 0;
//     _NSGetExecutablePath(nullptr, &size);       // -1; size = bytes needed, NUL included
//     char buf[4096];                             // at least `size` bytes
//     int r = _NSGetExecutablePath(buf, &size);   // 0: buf holds the path
//
// The path is the one given to `execve` (the auxiliary vector's
// `AT_EXECFN`), else what `/proc/self/exe` links to. It may be relative, and
// is then relative to the directory the program started in. When no path can
// be found at all, `*bufsize` becomes 0 and `errno` says why.
#pragma once

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::darwin {

// 0 when the path and its NUL fit in `*bufsize` bytes at `buf`; otherwise
// -1 with `*bufsize` set to the size needed (0 on failure).
QUON_EXPORT int _NSGetExecutablePath(char* buf, u32* bufsize);

}  // namespace quon::std::sys::unix::darwin

#pragma pop_macro("unix")
