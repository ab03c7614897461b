// An owned value of any type on the heap, held as a `RawAny` (`Box<dyn Any>`
// with its pointer and vtable apart), and how it is freed.
//
//     Box<String> b = Box<String>::make(String::from("boom"));
//     core::any::RawAny raw{::std::move(b).into_raw(), &core::any::ANY_VTABLE<String>};
//     boxed::any::drop(raw);   // destroys the value, frees its block
#pragma once

#include "quon/alloc/alloc.hpp"
#include "quon/core/any.hpp"

namespace quon::alloc::boxed::any {

// Destroys the value through its vtable and frees its block; a null value is
// nothing to free.
inline void drop(core::any::RawAny raw) {
  if (raw.data == nullptr) return;
  raw.vtable->drop_in_place(raw.data);
  alloc::dealloc(raw.data, core::alloc::Layout::from_size_align_unchecked(raw.vtable->size,
                                                                          raw.vtable->align));
}

}  // namespace quon::alloc::boxed::any
