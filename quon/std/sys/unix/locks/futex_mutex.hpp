// The system mutex under `std::sync::Mutex`: one futex word, so that it is
// valid as an all-zero constant, allocates nothing, and an uncontended
// lock/unlock is one atomic each.
//
//     constinit locks::Mutex m;
//     m.lock();
//     m.unlock();
//
// Locking a mutex the calling thread already holds deadlocks.
#pragma once

#include <atomic>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sys::unix::locks {

class Condvar;

class Mutex {
 public:
  constexpr Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() const {
    if (!try_lock()) lock_contended();
  }
  bool try_lock() const {
    u32 unlocked = UNLOCKED;
    return state_.compare_exchange_strong(unlocked, LOCKED, ::std::memory_order_acquire,
                                          ::std::memory_order_relaxed);
  }
  // The calling thread must hold the mutex.
  void unlock() const {
    if (state_.exchange(UNLOCKED, ::std::memory_order_release) == CONTENDED) wake();
  }

 private:
  friend class Condvar;

  // LOCKED: held, nobody sleeping; CONTENDED: held, and threads may sleep on it.
  static constexpr u32 UNLOCKED = 0, LOCKED = 1, CONTENDED = 2;

  QUON_EXPORT void lock_contended() const;
  QUON_EXPORT void wake() const;

  mutable ::std::atomic<u32> state_{UNLOCKED};
};

}  // namespace quon::std::sys::unix::locks

#pragma pop_macro("unix")
