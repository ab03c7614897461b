// The system condition variable under `std::sync::Condvar`: a
// `pthread_cond_t` allocated on first use, bound for life to the first mutex
// it waits with.
//
//     constinit locks::Mutex m;
//     constinit locks::Condvar c;
//     m.lock();
//     bool woken = c.wait_timeout(m, Duration::from_millis(10));  // false: timed out
//     m.unlock();
#pragma once

#include <pthread.h>

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/time.hpp"
#include "quon/std/sys/unix/locks/pthread_mutex.hpp"
#include "quon/std/sys_common/lazy_box.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::locks {

struct AllocatedCondvar {
  pthread_cond_t inner;

  QUON_EXPORT static AllocatedCondvar* init();
  QUON_EXPORT static void cancel_init(AllocatedCondvar* c);
  QUON_EXPORT static void destroy(AllocatedCondvar* c);
};

class Condvar {
 public:
  constexpr Condvar() : mutex_(nullptr) {}

  void notify_one() const { (void)pthread_cond_signal(&inner_.get()->inner); }
  void notify_all() const { (void)pthread_cond_broadcast(&inner_.get()->inner); }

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

  sys_common::lazy_box::LazyBox<AllocatedCondvar> inner_;
  mutable ::std::atomic<AllocatedMutex*> mutex_;
};

}  // namespace quon::std::sys::unix::locks

#pragma pop_macro("unix")
