// A test program's allocator entry points that remember every live block and
// check that each one is freed with the size and alignment it was allocated
// with. Include in exactly one file of a test program.
#pragma once

#include <map>

#include "quon/std/alloc.hpp"

namespace checked_allocator {
using quon::usize;

struct Block {
  usize size;
  usize align;
};
inline std::map<void*, Block>& live() {
  static std::map<void*, Block> blocks;
  return blocks;
}
inline usize mismatches = 0;   // frees of unknown blocks or with the wrong layout
inline usize allocations = 0;  // alloc, alloc_zeroed and realloc calls

inline void record(void* p, usize size, usize align) {
  ++allocations;
  if (p != nullptr) live()[p] = {size, align};
}
inline void forget(void* p, usize size, usize align) {
  auto it = live().find(p);
  if (it == live().end() || it->second.size != size || it->second.align != align) {
    ++mismatches;
    return;
  }
  live().erase(it);
}
}  // namespace checked_allocator

extern "C" {
void* __quon_alloc(quon::usize size, quon::usize align) {
  void* p = __qdl_alloc(size, align);
  checked_allocator::record(p, size, align);
  return p;
}
void* __quon_alloc_zeroed(quon::usize size, quon::usize align) {
  void* p = __qdl_alloc_zeroed(size, align);
  checked_allocator::record(p, size, align);
  return p;
}
void* __quon_realloc(void* ptr, quon::usize old_size, quon::usize align, quon::usize new_size) {
  checked_allocator::forget(ptr, old_size, align);
  void* p = __qdl_realloc(ptr, old_size, align, new_size);
  checked_allocator::record(p, new_size, align);
  return p;
}
void __quon_dealloc(void* ptr, quon::usize size, quon::usize align) {
  checked_allocator::forget(ptr, size, align);
  __qdl_dealloc(ptr, size, align);
}
}
