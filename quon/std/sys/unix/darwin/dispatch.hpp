// Dispatch semaphores and dispatch times: a counting semaphore whose waits
// take an absolute deadline on the Mach absolute clock.
//
//     dispatch_semaphore_t s = dispatch_semaphore_create(0);
//     dispatch_semaphore_signal(s);                               // from any thread
//     if (dispatch_semaphore_wait(s, dispatch_time(DISPATCH_TIME_NOW, 1'000'000)) != 0) {
//       // timed out after 1 ms
//     }
//     dispatch_release(s);
//
// Built on a futex word: waits block in the kernel only while the count is 0.
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::darwin {

struct dispatch_semaphore_s {
  ::std::atomic<u32> count;    // signals not yet taken; the futex word
  ::std::atomic<u32> waiters;  // threads that may be blocked on `count`
};
using dispatch_semaphore_t = dispatch_semaphore_s*;

// A deadline in Mach absolute ticks, or one of the two markers.
using dispatch_time_t = u64;
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~u64(0);

// A semaphore with `value` signals; null when `value` is negative or memory
// ran out.
QUON_EXPORT dispatch_semaphore_t dispatch_semaphore_create(isize value);

// Takes one signal, blocking until one is there or `timeout` has passed.
// Returns 0 when a signal was taken, non-zero on time-out.
QUON_EXPORT isize dispatch_semaphore_wait(dispatch_semaphore_t sema, dispatch_time_t timeout);

// Adds one signal, waking a waiter if there is one. Returns non-zero when a
// thread may have been woken, 0 otherwise.
QUON_EXPORT isize dispatch_semaphore_signal(dispatch_semaphore_t sema);

// `when` (`DISPATCH_TIME_NOW` meaning the current time) moved by `delta_ns`
// nanoseconds. `DISPATCH_TIME_FOREVER` stays forever, and so does a sum
// beyond the largest signed 64-bit tick count; sums before the clock's start
// give `DISPATCH_TIME_NOW`.
QUON_EXPORT dispatch_time_t dispatch_time(dispatch_time_t when, i64 delta_ns);

// Frees the semaphore. No thread may be waiting on it.
QUON_EXPORT void dispatch_release(dispatch_semaphore_t sema);

}  // namespace quon::std::sys::unix::darwin

#pragma pop_macro("unix")
