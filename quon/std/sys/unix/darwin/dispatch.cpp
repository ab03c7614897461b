#include "quon/std/sys/unix/darwin/dispatch.hpp"

#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "quon/alloc/alloc.hpp"
#include "quon/std/sys/unix/darwin/mach_time.hpp"

namespace quon::std::sys::unix::darwin {

namespace {

constexpr auto LAYOUT = core::alloc::Layout::of<dispatch_semaphore_s>();
// What macOS returns from a wait that timed out (KERN_OPERATION_TIMED_OUT).
constexpr isize TIMED_OUT = 49;

bool try_take(dispatch_semaphore_s& s) {
  u32 n = s.count.load(::std::memory_order_relaxed);
  while (n > 0) {
    if (s.count.compare_exchange_weak(n, n - 1, ::std::memory_order_acquire,
                                      ::std::memory_order_relaxed))
      return true;
  }
  return false;
}

// Sleeps while the count reads 0, until woken or past the absolute
// CLOCK_MONOTONIC `deadline` (null: no limit). False when the deadline passed.
bool futex_wait_zero(::std::atomic<u32>& word, const timespec* deadline) {
  long r = syscall(SYS_futex, reinterpret_cast<u32*>(&word), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
                   0u, deadline, nullptr, FUTEX_BITSET_MATCH_ANY);
  return !(r == -1 && errno == ETIMEDOUT);
}

}  // namespace

dispatch_semaphore_t dispatch_semaphore_create(isize value) {
  if (value < 0 || value > isize(UINT_MAX)) return nullptr;
  void* p = alloc::alloc::alloc(LAYOUT);
  if (p == nullptr) return nullptr;
  auto* s = ::new (p) dispatch_semaphore_s;
  s->count.store(u32(value), ::std::memory_order_relaxed);
  s->waiters.store(0, ::std::memory_order_relaxed);
  return s;
}

isize dispatch_semaphore_wait(dispatch_semaphore_t sema, dispatch_time_t timeout) {
  dispatch_semaphore_s& s = *sema;
  if (try_take(s)) return 0;
  if (timeout == DISPATCH_TIME_NOW) return TIMED_OUT;
  // Ticks are CLOCK_MONOTONIC nanoseconds, so the deadline converts directly.
  timespec deadline{time_t(timeout / 1'000'000'000), long(timeout % 1'000'000'000)};
  const timespec* limit = timeout == DISPATCH_TIME_FOREVER ? nullptr : &deadline;

  // Announce the waiter before the kernel checks the count: a signal either
  // sees the waiter and wakes it, or its increment makes the futex wait fail.
  s.waiters.fetch_add(1, ::std::memory_order_seq_cst);
  isize result = 0;
  while (!try_take(s)) {
    if (!futex_wait_zero(s.count, limit)) {
      result = try_take(s) ? 0 : TIMED_OUT;
      break;
    }
  }
  s.waiters.fetch_sub(1, ::std::memory_order_relaxed);
  return result;
}

isize dispatch_semaphore_signal(dispatch_semaphore_t sema) {
  dispatch_semaphore_s& s = *sema;
  s.count.fetch_add(1, ::std::memory_order_seq_cst);
  if (s.waiters.load(::std::memory_order_seq_cst) == 0) return 0;
  syscall(SYS_futex, reinterpret_cast<u32*>(&s.count), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1);
  return 1;
}

dispatch_time_t dispatch_time(dispatch_time_t when, i64 delta_ns) {
  if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
  u64 base = when == DISPATCH_TIME_NOW ? mach_absolute_time() : when;
  if (delta_ns >= 0) {
    u64 sum;
    if (__builtin_add_overflow(base, u64(delta_ns), &sum) || sum > u64(INT64_MAX))
      return DISPATCH_TIME_FOREVER;
    return sum;
  }
  u64 back = u64(0) - u64(delta_ns);
  return back >= base ? DISPATCH_TIME_NOW : base - back;
}

void dispatch_release(dispatch_semaphore_t sema) {
  sema->~dispatch_semaphore_s();
  alloc::alloc::dealloc(sema, LAYOUT);
}

}  // namespace quon::std::sys::unix::darwin
