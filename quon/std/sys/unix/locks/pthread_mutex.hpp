// The system mutex under `std::sync::Mutex`: a `pthread_mutex_t` of the
// normal type, allocated on first use.
//
//     constinit locks::Mutex m;   // nothing allocated yet
//     m.lock();                   // allocates the POSIX mutex, then locks it
//     m.unlock();
//
// Locking a mutex the calling thread already holds deadlocks.
#pragma once

#include <pthread.h>

#include "quon/config.hpp"
#include "quon/std/sys_common/lazy_box.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::locks {

struct AllocatedMutex {
  pthread_mutex_t inner;

  // A new normal-type mutex. Panics: the attribute or init call fails.
  QUON_EXPORT static AllocatedMutex* init();
  QUON_EXPORT static void cancel_init(AllocatedMutex* m);
  // Destroys and frees `m` unless it is still locked (a leaked guard): a
  // locked mutex is leaked instead.
  QUON_EXPORT static void destroy(AllocatedMutex* m);
};

class Mutex {
 public:
  constexpr Mutex() = default;

  void lock() const { (void)pthread_mutex_lock(raw()); }
  bool try_lock() const { return pthread_mutex_trylock(raw()) == 0; }
  // The calling thread must hold the mutex.
  void unlock() const { (void)pthread_mutex_unlock(raw()); }

  // The POSIX mutex (created if needed); a condition variable waits on it.
  pthread_mutex_t* raw() const { return &inner_.get()->inner; }
  AllocatedMutex* allocated() const { return inner_.get(); }
  // Whether the POSIX mutex exists yet.
  bool is_allocated() const { return inner_.peek() != nullptr; }

 private:
  sys_common::lazy_box::LazyBox<AllocatedMutex> inner_;
};

}  // namespace quon::std::sys::unix::locks

#pragma pop_macro("unix")
