// Sleeping on a 32-bit word until another thread changes it and wakes us:
// the kernel's futex, private to this process.
//
//     ::std::atomic<u32> flag{0};
//     while (flag.load() == 0) futex_wait(flag, 0, nullptr);   // waiter
//     flag.store(1); futex_wake_all(flag);                     // waker
#pragma once

#include <time.h>

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix {

// Sleeps while `word` holds `expected`, until woken (or spuriously), or until
// the absolute wall-clock `deadline` (null: no limit). False only when the
// deadline passed.
QUON_EXPORT bool futex_wait(const ::std::atomic<u32>& word, u32 expected, const timespec* deadline);
// Wakes at most one thread sleeping on `word`.
QUON_EXPORT void futex_wake(const ::std::atomic<u32>& word);
// Wakes every thread sleeping on `word`.
QUON_EXPORT void futex_wake_all(const ::std::atomic<u32>& word);

}  // namespace quon::std::sys::unix

#pragma pop_macro("unix")
