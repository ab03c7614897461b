// The native side of the thread functions: sleeping, yielding and the
// processor count.
#pragma once

#include "quon/config.hpp"
#include "quon/core/num/nonzero.hpp"
#include "quon/core/time.hpp"
#include "quon/std/io/error.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::thread {

// Sleeps for `d`, resuming after signal handlers until all of it has passed.
// A zero duration returns at once without a system call. Panics: `nanosleep`
// fails with anything but EINTR.
QUON_EXPORT void sleep(Duration d);

// Gives up the processor to another runnable thread (`sched_yield`).
QUON_EXPORT void yield_now();

// The number of online processors (`sysconf`): the error of `errno` when the
// query fails, the constant `UNKNOWN_PARALLELISM` when it answers 0.
QUON_EXPORT io::Result<core::num::NonZeroUsize> available_parallelism();

}  // namespace quon::std::sys::unix::thread

#pragma pop_macro("unix")
