// Stack guard ranges: the addresses a thread's stack overflows into, against
// which the stack-overflow handler checks the address of a fault.
//
//     Option<StackGuard> main_guard = guard::init();  // the main thread, at start-up
//     Option<StackGuard> mine = guard::current();     // a spawned thread, at its start
//
// Both are stored in the thread's record (`sys_common::thread_info::set`).
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/option.hpp"
#include "quon/std/sys_common/thread_info.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::thread::guard {

using sys_common::thread_info::StackGuard;

// The page size, stored by `init`; 0 before it ran.
extern QUON_EXPORT ::std::atomic<usize> PAGE_SIZE;

// How far below a stack its guard range reaches: the gap Linux keeps free
// below a growing stack (256 pages unless the kernel was booted with another
// `stack_guard_gap`). A frame no larger than this that skips the first pages
// still faults inside the range; programs get stack probes for larger ones.
QUON_EXPORT usize guard_size();

// The main thread's guard range: `guard_size()` bytes just below the lowest
// address its stack may grow to. Stores `PAGE_SIZE`. `None` when the system
// cannot tell where the stack is. Panics: the page size is 0.
QUON_EXPORT Option<StackGuard> init();

// The calling thread's guard range: `guard_size()` bytes below its stack,
// where `sys::unix::thread::Thread::make` had the thread library reserve
// its guard. Maps nothing. `None` when the system cannot tell where the
// stack is.
QUON_EXPORT Option<StackGuard> current();

}  // namespace quon::std::sys::unix::thread::guard

#pragma pop_macro("unix")
