#include "quon/std/sys/unix/thread/guard.hpp"

#include <pthread.h>
#include <unistd.h>

#include "quon/core/panicking.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/std/sys/unix/darwin/pthread.hpp"

namespace quon::std::sys::unix::thread::guard {

constinit ::std::atomic<usize> PAGE_SIZE{0};

namespace {

// The lowest address of the calling thread's stack.
Option<usize> stack_lowest() {
  pthread_t self = ::pthread_self();
  auto top = reinterpret_cast<usize>(darwin::pthread_get_stackaddr_np(self));
  if (top == 0) return None;
  return Some(top - darwin::pthread_get_stacksize_np(self));
}

}  // namespace

Option<StackGuard> init() {
  long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) core::panicking::assertion::failed<"page_size != 0">();
  auto page = static_cast<usize>(page_size);
  PAGE_SIZE.store(page, ::std::memory_order_relaxed);

  Option<usize> lowest = stack_lowest();
  if (lowest.is_none()) return None;
  usize start = (lowest.unwrap_unchecked() + page - 1) & ~(page - 1);
  // Linux grows the main stack on demand up to its limit, and keeps a gap
  // below the stack to any other mapping. A guard page of our own there would
  // stop the stack a whole gap (1 MiB by default) above it, outside the range;
  // past the limit, the first fault lands in the page just below it.
  return Some(StackGuard{start - page, start});
}

Option<StackGuard> current() {
  Option<usize> lowest = stack_lowest();
  if (lowest.is_none()) return None;
  usize end = lowest.unwrap_unchecked();
  return Some(StackGuard{end - PAGE_SIZE.load(::std::memory_order_relaxed), end});
}

}  // namespace quon::std::sys::unix::thread::guard
