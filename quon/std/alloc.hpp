// The default allocator and the allocation-error hook.
//
//     std::alloc::set_alloc_error_hook([](core::alloc::Layout l) {
//       eprintln("out of memory: {} bytes"_f, l.size());
//     });
//
// When an allocation fails the hook runs (by default it prints
// "memory allocation of N bytes failed"), then the process aborts.
#pragma once

#include "quon/alloc/alloc.hpp"
#include "quon/config.hpp"

extern "C" {
// The default allocator over `malloc`, `calloc`, `realloc` and `posix_memalign`.
QUON_EXPORT void* __qdl_alloc(quon::usize size, quon::usize align);
QUON_EXPORT void __qdl_dealloc(void* ptr, quon::usize size, quon::usize align);
QUON_EXPORT void* __qdl_realloc(void* ptr, quon::usize old_size, quon::usize align,
                                quon::usize new_size);
QUON_EXPORT void* __qdl_alloc_zeroed(quon::usize size, quon::usize align);
// The operating-system layer's allocation failure handler: `quon_oom`.
[[noreturn]] QUON_EXPORT void __qg_oom(quon::usize size, quon::usize align);
}

namespace quon::std::alloc {

using core::alloc::Layout;
using AllocErrorHook = void (*)(Layout);

// Runs the hook, then aborts; never returns unless the hook panics or exits.
[[noreturn]] QUON_EXPORT void quon_oom(Layout layout);
// Installs `hook`, replacing any earlier one.
QUON_EXPORT void set_alloc_error_hook(AllocErrorHook hook);
// Removes the installed hook and returns it, or the default hook if none was set.
QUON_EXPORT AllocErrorHook take_alloc_error_hook();
// Prints "memory allocation of {size} bytes failed" to standard error, or
// panics with it when `__quon_alloc_error_handler_should_panic` is set.
QUON_EXPORT void default_alloc_error_hook(Layout layout);

}  // namespace quon::std::alloc
