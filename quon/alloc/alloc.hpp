// The heap: the exported allocator entry points every allocation goes
// through, and the failure path when one fails.
//
//     core::alloc::Layout layout = core::alloc::Layout::from_size_align(64, 16).unwrap();
//     void* p = alloc::alloc(layout);
//     if (!p) alloc::handle_alloc_error(layout);
//     alloc::dealloc(p, layout);
//
// A program may replace the allocator by defining the four `__quon_` entry
// points itself; the library's own forward to the C library's `malloc` family.
#pragma once

#include "quon/config.hpp"
#include "quon/core/alloc/layout.hpp"

extern "C" {
// Size is never 0: callers use a dangling pointer for empty blocks.
QUON_EXPORT void* __quon_alloc(quon::usize size, quon::usize align);
QUON_EXPORT void __quon_dealloc(void* ptr, quon::usize size, quon::usize align);
QUON_EXPORT void* __quon_realloc(void* ptr, quon::usize old_size, quon::usize align,
                                 quon::usize new_size);
QUON_EXPORT void* __quon_alloc_zeroed(quon::usize size, quon::usize align);
[[noreturn]] QUON_EXPORT void __quon_alloc_error_handler(quon::usize size, quon::usize align);
// Non-zero (set by the program) makes allocation failure panic instead of abort.
QUON_EXPORT extern quon::u8 __quon_alloc_error_handler_should_panic;

// The allocation layer's own failure handler, for programs without the
// operating-system layer.
[[noreturn]] QUON_EXPORT void __qdl_oom(quon::usize size, quon::usize align);
}

namespace quon::alloc::alloc {

using core::alloc::Layout;

inline u8* alloc(Layout l) { return static_cast<u8*>(__quon_alloc(l.size(), l.align())); }
inline u8* alloc_zeroed(Layout l) {
  return static_cast<u8*>(__quon_alloc_zeroed(l.size(), l.align()));
}
inline void dealloc(void* ptr, Layout l) { __quon_dealloc(ptr, l.size(), l.align()); }
inline u8* realloc(void* ptr, Layout l, usize new_size) {
  return static_cast<u8*>(__quon_realloc(ptr, l.size(), l.align(), new_size));
}

// Reports that allocating `layout` failed; never returns.
[[noreturn]] QUON_EXPORT void handle_alloc_error(Layout layout);

}  // namespace quon::alloc::alloc
