#include "quon/core/error.hpp"

// The allocator seam: `core` has no heap of its own, so error objects go
// straight to the entry points that `alloc` wraps.
extern "C" {
QUON_EXPORT void* __quon_alloc(quon::usize size, quon::usize align);
QUON_EXPORT void __quon_dealloc(void* ptr, quon::usize size, quon::usize align);
[[noreturn]] QUON_EXPORT void __quon_alloc_error_handler(quon::usize size, quon::usize align);
}

namespace quon::core::error {

namespace {
// `new` of a type with no extended alignment may assume this much.
constexpr usize DEFAULT_ALIGN = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

// Objects with a table of virtual functions are never empty, so `size` is
// never 0.
void* allocate(usize size, usize align) {
  void* p = __quon_alloc(size, align);
  if (p == nullptr) __quon_alloc_error_handler(size, align);
  return p;
}
void release(void* ptr, usize size, usize align) {
  if (ptr != nullptr) __quon_dealloc(ptr, size, align);
}
}  // namespace

void* Error::operator new(usize size) { return allocate(size, DEFAULT_ALIGN); }
void* Error::operator new(usize size, ::std::align_val_t align) {
  return allocate(size, static_cast<usize>(align));
}
void Error::operator delete(void* ptr, usize size) { release(ptr, size, DEFAULT_ALIGN); }
void Error::operator delete(void* ptr, usize size, ::std::align_val_t align) {
  release(ptr, size, static_cast<usize>(align));
}

}  // namespace quon::core::error
