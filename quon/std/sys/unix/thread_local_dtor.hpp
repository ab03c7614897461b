// The per-thread destructor list behind thread-local values.
//
//     struct Slot { String text; };
//     static thread_local core::mem::MaybeUninit<Slot> slot;   // built by hand on first use
//     ::new (slot.ptr()) Slot{String::from("log")};
//     register_dtor(slot.ptr(), [](void* p) { static_cast<Slot*>(p)->~Slot(); });
//
// Destructors run when the thread ends, first registered first. A destructor
// may register more; they run in a later round of the same thread exit.
#pragma once

#include "quon/config.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::thread_local_dtor {

using Dtor = void (*)(void* object);

// Arranges for `dtor(object)` at the calling thread's exit. Out of memory
// goes to the allocation-failure handler. `dtor` must not unwind: nothing
// above it at thread exit catches (the keys' destructors catch for
// themselves, `local::fast::drop_or_abort`).
QUON_EXPORT void register_dtor(void* object, Dtor dtor);

}  // namespace quon::std::sys::unix::thread_local_dtor

#pragma pop_macro("unix")
