// Part of quon/std/process.hpp.
//
// Ending the process, and its id.
//
//     void finish(bool bad_usage, bool corrupt) {
//       if (bad_usage) std::process::exit(2);     // flushes standard output first
//       if (corrupt) std::process::abort();       // dies at once by SIGABRT
//     }
//     u32 me = std::process::id();
#pragma once

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

namespace quon::std::process {

// Ends the process with `code`: the runtime cleanup (standard output
// flushed), then the C `exit`, which runs `atexit` functions. Destructors of
// the calling thread's frames do not run. Never returns.
[[noreturn]] QUON_EXPORT void exit(i32 code);

// Ends the process at once by SIGABRT: nothing is flushed, no `atexit`
// function or destructor runs.
[[noreturn]] QUON_EXPORT void abort();

// This process's id.
QUON_EXPORT u32 id();

// The id of this process's parent.
QUON_EXPORT u32 parent_id();

}  // namespace quon::std::process
