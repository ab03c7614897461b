// The system condition variable under `std::sync::Condvar`: a futex word
// counting notifications, bound for life to the first mutex it waits with.
//
//     constinit locks::Mutex m;
//     constinit locks::Condvar c;
//     m.lock();
//     bool woken = c.wait_timeout(m, Duration::from_millis(10));  // false: timed out
//     m.unlock();
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/sys/unix/futex.hpp"
#include "quon/std/sys/unix/locks/futex_mutex.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::locks {

class Condvar {
 public:
  constexpr Condvar() = default;
  Condvar(const Condvar&) = delete;
  Condvar& operator=(const Condvar&) = delete;

  // Relaxed: a waiter reads the count while holding the mutex, and the
  // notifier changed the data under that mutex first.
  void notify_one() const {
    notifications_.fetch_add(1, ::std::memory_order_relaxed);
    futex_wake(notifications_);
  }
  void notify_all() const {
    notifications_.fetch_add(1, ::std::memory_order_relaxed);
    futex_wake_all(notifications_);
  }

  // Releases `m` (held by the caller), waits for a notification or a
  // spurious wake-up, and takes `m` again. Panics: this condition variable
  // was used with another mutex ("attempted to use a condition variable with
  // two mutexes").
  QUON_EXPORT void wait(const Mutex& m) const;
  // The same, giving up after `dur` (at most 1000 years): true when it
  // returned before `dur` had passed. Panics: as `wait`.
  QUON_EXPORT bool wait_timeout(const Mutex& m, Duration dur) const;

 private:
  // Binds this condition variable to `m` on first use.
  void verify(const Mutex& m) const;

  mutable ::std::atomic<u32> notifications_{0};
  mutable ::std::atomic<const Mutex*> mutex_{nullptr};
};

}  // namespace quon::std::sys::unix::locks

#pragma pop_macro("unix")
