// Putting the calling thread to sleep, and yielding the processor.
//
//     std::thread::sleep(Duration::from_millis(10));   // at least 10 ms
//     std::thread::yield_now();
#pragma once

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/sys/unix/thread.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::thread {

// Sleeps for at least `d`, also when signal handlers interrupt the sleep. A
// zero duration returns at once without a system call.
inline void sleep(Duration d) { sys::unix::thread::sleep(d); }
inline void sleep_ms(u32 ms) { sleep(Duration::from_millis(ms)); }

// Lets the scheduler run another thread.
inline void yield_now() { sys::unix::thread::yield_now(); }

}  // namespace quon::std::thread

#pragma pop_macro("unix")
