/*
 * Serves heap requests from the C allocator and handles their failure. The `__quon_*` allocation
 * functions forward to the `__qdl_*` ones, which return null on failure and leave the report to
 * the caller. A report through `__quon_alloc_error_handler` or `__qg_oom` reaches `quon_oom`,
 * which runs the hook held in the atomic `HOOK` and then aborts. A null `HOOK` stands for the
 * default hook.
 */
#include "quon/std/alloc.hpp"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/abort.hpp"
#include "quon/std/sys/unix/stdio.hpp"

using quon::usize;

namespace {
// malloc, calloc and realloc return blocks aligned to this.
constexpr usize MIN_ALIGN = 16;
constexpr usize MAX_SUPPORTED_ALIGN = usize{1} << 31;

void* memalign_block(usize size, usize align) {
  if (align > MAX_SUPPORTED_ALIGN) return nullptr;
  void* out = nullptr;
  // posix_memalign rejects alignments below the size of a pointer, so with 8-byte pointers a
  // request for 1, 2 or 4 is raised to 8.
  usize a = align < sizeof(void*) ? sizeof(void*) : align;
  if (::posix_memalign(&out, a, size) != 0) return nullptr;
  return out;
}

::std::atomic<quon::std::alloc::AllocErrorHook> HOOK{nullptr};
}  // namespace

extern "C" {

quon::u8 __quon_alloc_error_handler_should_panic = 0;

void* __qdl_alloc(usize size, usize align) {
  // malloc may align a small block only as far as its size needs, so 8 bytes at alignment 16 take
  // the other path.
  if (align <= MIN_ALIGN && align <= size) return ::malloc(size);
  return memalign_block(size, align);
}

void* __qdl_alloc_zeroed(usize size, usize align) {
  if (align <= MIN_ALIGN && align <= size) return ::calloc(size, 1);
  void* p = memalign_block(size, align);
  if (p != nullptr) ::memset(p, 0, size);
  return p;
}

// free accepts blocks from malloc and posix_memalign alike, so size and alignment are not needed.
void __qdl_dealloc(void* ptr, usize, usize) { ::free(ptr); }

void* __qdl_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  if (align <= MIN_ALIGN && align <= new_size) return ::realloc(ptr, new_size);
  // realloc cannot be told an alignment, so the block is moved by hand. On failure the old block
  // is untouched and still the caller's, as with realloc.
  void* p = memalign_block(new_size, align);
  if (p == nullptr) return nullptr;
  ::memcpy(p, ptr, old_size < new_size ? old_size : new_size);
  ::free(ptr);
  return p;
}

void* __quon_alloc(usize size, usize align) { return __qdl_alloc(size, align); }
void __quon_dealloc(void* ptr, usize size, usize align) { __qdl_dealloc(ptr, size, align); }
void* __quon_realloc(void* ptr, usize old_size, usize align, usize new_size) {
  return __qdl_realloc(ptr, old_size, align, new_size);
}
void* __quon_alloc_zeroed(usize size, usize align) { return __qdl_alloc_zeroed(size, align); }
void __quon_alloc_error_handler(usize size, usize align) { __qg_oom(size, align); }

void __qg_oom(usize size, usize align) {
  quon::std::alloc::quon_oom(quon::core::alloc::Layout::from_size_align_unchecked(size, align));
}

}  // extern "C"

namespace quon::std::alloc {

void quon_oom(Layout layout) {
  AllocErrorHook hook = HOOK.load(::std::memory_order_seq_cst);
  (hook != nullptr ? hook : &default_alloc_error_hook)(layout);
  sys::unix::abort_internal();
}

void set_alloc_error_hook(AllocErrorHook hook) { HOOK.exchange(hook, ::std::memory_order_seq_cst); }

AllocErrorHook take_alloc_error_hook() {
  AllocErrorHook old = HOOK.exchange(nullptr, ::std::memory_order_seq_cst);
  return old != nullptr ? old : &default_alloc_error_hook;
}

void default_alloc_error_hook(Layout layout) {
  if (__quon_alloc_error_handler_should_panic != 0) {
    core::panicking::panic_fmt(format_args("memory allocation of {} bytes failed"_f, layout.size()),
                               Location{});
  }
  auto out = sys::unix::stdio::panic_output();
  (void)core::fmt::write(out, "memory allocation of {} bytes failed\n"_f, layout.size());
}

}  // namespace quon::std::alloc
