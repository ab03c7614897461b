// The C runtime's view of the process image: environment and arguments.
//
//     char** env = *_NSGetEnviron();                  // "KEY=value" entries, null-ended
//     int argc = *_NSGetArgc();
//     char** argv = *_NSGetArgv();
//
// `_NSGetEnviron` gives the address of the C library's `environ`, so each
// dereference sees the array as it is now (`setenv` may move it). The
// argument count and array are the ones the C runtime passed at start-up,
// captured before `main` runs, whether or not the program starts through
// `lang_start`. The array is the C runtime's own, not a copy: entries a
// program changes later are seen changed. A program that removes entries
// from it (as GoogleTest removes its flags) leaves a null entry before
// `argc`; readers stop at the first null.
#pragma once

#include "quon/config.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::darwin {

QUON_EXPORT char*** _NSGetEnviron();
QUON_EXPORT int* _NSGetArgc();
QUON_EXPORT char*** _NSGetArgv();

}  // namespace quon::std::sys::unix::darwin

#pragma pop_macro("unix")
