// A test program's own allocator entry points: they forward to the default
// allocator, record every call, and fail on request. Defining them in the
// program replaces the library's definitions for the library's own calls
// too. Include this in exactly one file of a test program.
#pragma once

#include "quon/std/alloc.hpp"

namespace test_allocator {
using quon::usize;

struct Call {
  enum Kind { None, Alloc, AllocZeroed, Realloc, Dealloc } kind = None;
  void* ptr = nullptr;
  usize size = 0;  // the old size for a reallocation
  usize align = 0;
  usize new_size = 0;
};

inline Call last;
inline usize allocations = 0;  // alloc, alloc_zeroed and realloc calls
inline usize deallocations = 0;
inline usize blocks = 0;   // alloc and alloc_zeroed calls: blocks - deallocations are live
inline bool fail = false;  // allocations return null while set

// Forget what was recorded.
inline void reset() {
  last = {};
  allocations = deallocations = blocks = 0;
  fail = false;
}
}  // namespace test_allocator

extern "C" {
void* __quon_alloc(quon::usize size, quon::usize align) {
  test_allocator::last = {test_allocator::Call::Alloc, nullptr, size, align, 0};
  ++test_allocator::allocations;
  ++test_allocator::blocks;
  return test_allocator::fail ? nullptr : __qdl_alloc(size, align);
}
void* __quon_alloc_zeroed(quon::usize size, quon::usize align) {
  test_allocator::last = {test_allocator::Call::AllocZeroed, nullptr, size, align, 0};
  ++test_allocator::allocations;
  ++test_allocator::blocks;
  return test_allocator::fail ? nullptr : __qdl_alloc_zeroed(size, align);
}
void* __quon_realloc(void* ptr, quon::usize old_size, quon::usize align, quon::usize new_size) {
  test_allocator::last = {test_allocator::Call::Realloc, ptr, old_size, align, new_size};
  ++test_allocator::allocations;
  return test_allocator::fail ? nullptr : __qdl_realloc(ptr, old_size, align, new_size);
}
void __quon_dealloc(void* ptr, quon::usize size, quon::usize align) {
  test_allocator::last = {test_allocator::Call::Dealloc, ptr, size, align, 0};
  ++test_allocator::deallocations;
  __qdl_dealloc(ptr, size, align);
}
}
