#include "quon/std/sys/unix/thread/guard.hpp"

#include <pthread.h>
#include <unistd.h>

#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"

namespace quon::std::sys::unix::thread::guard {

constinit ::std::atomic<usize> PAGE_SIZE{0};

namespace {

// The kernel's default `stack_guard_gap`, in pages.
constexpr usize GAP_PAGES = 256;

usize page_size() {
  usize page = PAGE_SIZE.load(::std::memory_order_relaxed);
  return page != 0 ? page : static_cast<usize>(::sysconf(_SC_PAGESIZE));
}

// The lowest address of the calling thread's stack: the top less the size,
// from one `pthread_getattr_np`, which for the main thread reads the stack's
// mapping and limit (macOS asks for the top and the size apart).
Option<usize> stack_lowest() {
  pthread_attr_t attr;
  if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return None;
  void* lowest = nullptr;
  size_t size = 0;
  const int got = ::pthread_attr_getstack(&attr, &lowest, &size);
  (void)::pthread_attr_destroy(&attr);
  if (got != 0 || lowest == nullptr) return None;
  return Some(reinterpret_cast<usize>(lowest));
}

}  // namespace

usize guard_size() { return GAP_PAGES * page_size(); }

Option<StackGuard> init() {
  long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) core::panicking::assertion::failed<"page_size != 0">();
  auto page = static_cast<usize>(page_size);
  PAGE_SIZE.store(page, ::std::memory_order_relaxed);

  Option<usize> lowest = stack_lowest();
  if (lowest.is_none()) return None;
  usize start = (lowest.unwrap_unchecked() + page - 1) & ~(page - 1);
  // Linux grows the main stack on demand up to its limit and keeps the gap
  // below it free of other mappings, so a guard page of our own is not needed
  // (and would stop the stack a whole gap above it). A frame that jumps past
  // the limit faults anywhere in that gap.
  return Some(StackGuard{start - guard_size(), start});
}

Option<StackGuard> current() {
  Option<usize> lowest = stack_lowest();
  if (lowest.is_none()) return None;
  usize end = lowest.unwrap_unchecked();
  return Some(StackGuard{end - guard_size(), end});
}

}  // namespace quon::std::sys::unix::thread::guard
