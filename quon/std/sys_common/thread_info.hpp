// The calling thread's record: its `Thread` handle and the address range of
// its stack guard, kept in a thread-local cell.
//
//     void started(Option<StackGuard> guard_range, thread::Thread handle) {
//       thread_info::set(guard_range, ::std::move(handle));   // first thing on a new thread
//     }
//     Option<thread::Thread> me = thread_info::current_thread();   // None once destroyed
//
// A thread without a record (one the library did not start) gets one with
// a new unnamed handle the first time it asks.
#pragma once

#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/core/panic/location.hpp"
#include "quon/core/primitive.hpp"
#include "quon/std/thread/thread.hpp"

namespace quon::std::sys_common::thread_info {

// A half-open address range [start, end).
struct StackGuard {
  usize start;
  usize end;
  constexpr bool operator==(const StackGuard&) const = default;
};

struct ThreadInfo {
  Option<StackGuard> stack_guard;
  thread::Thread thread;
};

namespace detail {
// Makes this thread's record, unless it has been destroyed (null then).
QUON_EXPORT const thread::Thread* make_record();
}  // namespace detail

// This thread's handle, borrowed from its record (valid until the thread's
// local data is destroyed); null once it has been. Panics: called while the
// record is being made on this thread ("already borrowed").
inline const thread::Thread* current_thread_ref() {
  const thread::Thread* me = thread::detail::CURRENT;
  return QUON_LIKELY(me != nullptr) ? me : detail::make_record();
}

// A new handle to this thread's record; `None` once the thread's local data
// has been destroyed. Panics: as `current_thread_ref`.
inline Option<thread::Thread> current_thread() {
  const thread::Thread* me = current_thread_ref();
  if (me == nullptr) return None;
  return Some(me->clone());
}

// This thread's stack guard range; `None` when it has none or the local data
// has been destroyed.
QUON_EXPORT Option<StackGuard> stack_guard();

// Installs this thread's record. Panics: the local data has been destroyed.
// Aborts: the thread already has a record.
QUON_EXPORT void set(Option<StackGuard> stack_guard, thread::Thread thread, Location loc = {});

}  // namespace quon::std::sys_common::thread_info
