#include "quon/std/sys/unix/locks/pthread_condvar.hpp"

#include <stdint.h>
#include <time.h>

#include <memory>

#include "quon/alloc/alloc.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/time.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sys::unix::locks {

namespace {

using core::alloc::Layout;

constexpr Layout LAYOUT = Layout::of<AllocatedCondvar>();

// The longest wait: 1000 years of 365 days.
constexpr Duration MAX_WAIT = Duration::from_secs(u64(1000) * 365 * 86'400);

}  // namespace

AllocatedCondvar* AllocatedCondvar::init() {
  void* p = alloc::alloc::alloc(LAYOUT);
  if (p == nullptr) alloc::alloc::handle_alloc_error(LAYOUT);
  // The static initializer: a wall-clock condition variable, no attributes.
  return ::new (p) AllocatedCondvar{PTHREAD_COND_INITIALIZER};
}

void AllocatedCondvar::cancel_init(AllocatedCondvar* c) { destroy(c); }

void AllocatedCondvar::destroy(AllocatedCondvar* c) {
  (void)pthread_cond_destroy(&c->inner);
  ::std::destroy_at(c);
  alloc::alloc::dealloc(c, LAYOUT);
}

void Condvar::verify(const Mutex& m) const {
  AllocatedMutex* addr = m.allocated();
  AllocatedMutex* bound = nullptr;
  // Relaxed: only the identity matters, and the caller holds `m`.
  if (mutex_.compare_exchange_strong(bound, addr, ::std::memory_order_relaxed) || bound == addr)
    return;
  core::panicking::panic("attempted to use a condition variable with two mutexes", {});
}

void Condvar::wait(const Mutex& m) const {
  verify(m);
  (void)pthread_cond_wait(&inner_.get()->inner, m.raw());
}

bool Condvar::wait_timeout(const Mutex& m, Duration dur) const {
  verify(m);
  if (dur > MAX_WAIT) dur = MAX_WAIT;

  // Woken or not is judged on the monotonic clock; the deadline itself is on
  // the wall clock, which is what `pthread_cond_timedwait` measures.
  std::time::Instant start = std::time::Instant::now();
  Option<unix::time::Timespec> deadline = unix::time::Timespec::now().checked_add_duration(dur);
  timespec until{INT64_MAX, 999'999'999};
  if (deadline.is_some()) {
    until.tv_sec = deadline.unwrap_unchecked().tv_sec();
    until.tv_nsec = deadline.unwrap_unchecked().tv_nsec();
  }
  (void)pthread_cond_timedwait(&inner_.get()->inner, m.raw(), &until);
  return std::time::Instant::now().duration_since(start) < dur;
}

}  // namespace quon::std::sys::unix::locks
