// A program's own `__quon_alloc` and `__quon_realloc`. Defined in the
// program, they replace the library's definitions for every caller,
// including the library's own growth paths. They forward to the default
// allocator and count calls until `failing::on` is set; then they return null.
#pragma once

#include <stdio.h>

#include "quon/std/alloc.hpp"

namespace failing {
inline bool on = false;
inline int calls = 0;

// Reports on standard output how many calls reached the program's entry
// points, then makes every later allocation fail.
inline void start() {
  printf("calls through the program's allocator: %d\n", calls);
  fflush(stdout);
  on = true;
}
}  // namespace failing

extern "C" void* __quon_alloc(quon::usize size, quon::usize align) {
  ++failing::calls;
  return failing::on ? nullptr : __qdl_alloc(size, align);
}

extern "C" void* __quon_realloc(void* ptr, quon::usize old_size, quon::usize align,
                                quon::usize new_size) {
  ++failing::calls;
  return failing::on ? nullptr : __qdl_realloc(ptr, old_size, align, new_size);
}
