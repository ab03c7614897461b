// Parking: the calling thread waits until another thread grants it a token.
//
//     #include "quon/std/thread/thread.hpp"
//     ::std::atomic<bool> ready{false};
//     Thread waiter = current();
//     // the waiter:
//     while (!ready.load(::std::memory_order_acquire)) std::thread::park();
//     // the waker, on another thread:
//     ready.store(true, ::std::memory_order_release);
//     waiter.unpark();
//
// `unpark` before `park` makes the next park return at once; several unparks
// leave one token. A park may also return without a token once its time
// limit passes, so callers re-check their condition in a loop.
#pragma once

#include "quon/config.hpp"
#include "quon/core/time.hpp"

namespace quon::std::thread {

// Waits for this thread's token. Panics: the thread's local data has been
// destroyed.
QUON_EXPORT void park();
// The same, returning after `timeout` at the latest; a limit past what the
// clock can count (about 292 years from now) waits without one.
QUON_EXPORT void park_timeout(Duration timeout);
QUON_EXPORT void park_timeout_ms(u32 ms);

}  // namespace quon::std::thread
