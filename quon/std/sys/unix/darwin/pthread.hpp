// The macOS thread calls that start-up relies on: the bounds of a thread's
// stack and the name of the calling thread.
//
//     char* top = static_cast<char*>(pthread_get_stackaddr_np(pthread_self()));
//     char* lowest = top - pthread_get_stacksize_np(pthread_self());
//
// Stacks grow down: the usable stack is [top - size, top). For the main
// thread, the size is the most the stack may grow to under its resource limit.
#pragma once

#include <pthread.h>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::darwin {

// The highest address of `thread`'s stack; null when the system cannot say.
QUON_EXPORT void* pthread_get_stackaddr_np(pthread_t thread);
// The size of `thread`'s usable stack, below its highest address; 0 when the
// system cannot say.
QUON_EXPORT usize pthread_get_stacksize_np(pthread_t thread);
// Names the calling thread. The system keeps the first 15 bytes. Returns 0,
// or an error number.
QUON_EXPORT int pthread_setname_np(const char* name);

}  // namespace quon::std::sys::unix::darwin

#pragma pop_macro("unix")
