#include "quon/std/sys/unix/locks/futex_condvar.hpp"

#include <stdint.h>
#include <time.h>

#include "quon/core/panicking.hpp"
#include "quon/std/sys/unix/time.hpp"
#include "quon/std/time.hpp"

namespace quon::std::sys::unix::locks {

namespace {

// The longest wait: 1000 years of 365 days.
constexpr Duration MAX_WAIT = Duration::from_secs(u64(1000) * 365 * 86'400);

}  // namespace

void Condvar::verify(const Mutex& m) const {
  const Mutex* bound = nullptr;
  // Relaxed: only the identity matters, and the caller holds `m`.
  if (mutex_.compare_exchange_strong(bound, &m, ::std::memory_order_relaxed) || bound == &m) return;
  core::panicking::panic("attempted to use a condition variable with two mutexes", {});
}

void Condvar::wait(const Mutex& m) const {
  verify(m);
  // Read before unlocking: a notification after the unlock changes the
  // count, so the futex wait does not sleep through it.
  u32 seen = notifications_.load(::std::memory_order_relaxed);
  m.unlock();
  (void)futex_wait(notifications_, seen, nullptr);
  m.lock();
}

bool Condvar::wait_timeout(const Mutex& m, Duration dur) const {
  verify(m);
  if (dur > MAX_WAIT) dur = MAX_WAIT;

  // Woken or not is judged on the monotonic clock; the deadline itself is on
  // the wall clock, which is what the futex wait measures.
  std::time::Instant start = std::time::Instant::now();
  Option<unix::time::Timespec> deadline = unix::time::Timespec::now().checked_add_duration(dur);
  timespec until{INT64_MAX, 999'999'999};
  if (deadline.is_some()) {
    until.tv_sec = deadline.unwrap_unchecked().tv_sec();
    until.tv_nsec = deadline.unwrap_unchecked().tv_nsec();
  }
  u32 seen = notifications_.load(::std::memory_order_relaxed);
  m.unlock();
  (void)futex_wait(notifications_, seen, &until);
  m.lock();
  return std::time::Instant::now().duration_since(start) < dur;
}

}  // namespace quon::std::sys::unix::locks
