// `_tlv_atexit`: runs a function when the calling thread ends.
//
//     void close_log(void* log);
//     void* log = nullptr;
//     _tlv_atexit(&close_log, log);   // close_log(log) at this thread's exit
//
// Functions run on the thread that registered them, once, after it returns
// from its start routine or calls `pthread_exit`, most recently registered
// first; the main thread's run when the process calls `exit` (or returns from
// `main`). A function registered while they run is run in the same teardown.
#pragma once

#include "quon/config.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::darwin {

// Panics: never; aborts with a fatal runtime error when out of memory.
QUON_EXPORT void _tlv_atexit(void (*func)(void*), void* arg);

}  // namespace quon::std::sys::unix::darwin

#pragma pop_macro("unix")
