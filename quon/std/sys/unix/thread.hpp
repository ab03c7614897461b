// The native side of the thread functions: sleeping, yielding and the
// processor count.
#pragma once

#include "quon/config.hpp"
#include "quon/core/result.hpp"
#include "quon/core/time.hpp"

namespace quon::std::sys::unix::thread {

// Sleeps for `d`, resuming after signal handlers until all of it has passed.
// A zero duration returns at once without a system call. Panics: `nanosleep`
// fails with anything but EINTR.
QUON_EXPORT void sleep(Duration d);

// Gives up the processor to another runnable thread (`sched_yield`).
QUON_EXPORT void yield_now();

// The number of online processors; `Err(0)` when the system does not know
// it, `Err(errno)` when the query failed.
QUON_EXPORT Result<usize, i32> online_processors();

}  // namespace quon::std::sys::unix::thread
