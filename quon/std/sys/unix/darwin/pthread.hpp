// The macOS call that names the calling thread.
//
//     (void)pthread_setname_np("worker");
#pragma once

#include <pthread.h>

#include "quon/config.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::darwin {

// Names the calling thread. The system keeps the first 15 bytes. Returns 0,
// or an error number.
QUON_EXPORT int pthread_setname_np(const char* name);

}  // namespace quon::std::sys::unix::darwin

#pragma pop_macro("unix")
