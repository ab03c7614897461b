// `Mutex<T>`: data that one thread at a time reaches, through a guard.
//
//     constinit Mutex<Vec<i32>> list;            // allocates nothing yet
//     {
//       MutexGuard<Vec<i32>> g = list.lock().unwrap();
//       g->push(1);
//     }                                          // unlocked here
//     if (auto t = list.try_lock(); t.is_ok()) use(*t.unwrap());
//
// A guard that is released while its thread panics poisons the mutex: later
// `lock` calls return `PoisonError` (which holds the guard, so the data can
// still be reached) until `clear_poison`. Locking a mutex the thread already
// holds deadlocks; a guard must be released on the thread that took it.
#pragma once

#include <concepts>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"
#include "quon/std/sync/poison.hpp"
#include "quon/std/sys/unix/locks/futex_mutex.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sync {

class Condvar;
template <class T>
class MutexGuard;

template <class T>
class Mutex {
 public:
  constexpr explicit Mutex(T value) : inner_(), poison_(), data_(::std::move(value)) {}
  constexpr Mutex()
    requires ::std::default_initializable<T>
      : inner_(), poison_(), data_() {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Waits for the mutex and returns its guard; `PoisonError` holding the
  // guard when the mutex is poisoned.
  LockResult<MutexGuard<T>> lock() const {
    inner_.lock();
    return MutexGuard<T>::make(*this);
  }
  // The guard if the mutex is free now; `WouldBlock` when it is held,
  // `Poisoned` (holding the guard) when it is poisoned.
  TryLockResult<MutexGuard<T>> try_lock() const {
    if (!inner_.try_lock()) return Err(TryLockError<MutexGuard<T>>::would_block());
    return poison::try_lock_result(MutexGuard<T>::make(*this));
  }

  bool is_poisoned() const { return poison_.get(); }
  void clear_poison() const { poison_.clear(); }

  // The data, moved out; wrapped in `PoisonError` when poisoned.
  LockResult<T> into_inner() && { return poison::lock_result(poison_.get(), ::std::move(data_)); }
  // The data, without locking: this reference is the only one. Wrapped in
  // `PoisonError` when poisoned.
  LockResult<T*> get_mut() { return poison::lock_result(poison_.get(), &data_); }

 private:
  friend class MutexGuard<T>;
  friend class Condvar;

  sys::unix::locks::Mutex inner_;
  poison::Flag poison_;
  mutable T data_;
};

// The lock on a `Mutex`, released when the guard is destroyed (also during
// unwinding). Move-only; a moved-from guard holds nothing.
template <class T>
class MutexGuard {
 public:
  MutexGuard(MutexGuard&& other)
      : lock_(::std::exchange(other.lock_, nullptr)), poison_(other.poison_) {}
  MutexGuard& operator=(MutexGuard&& other) {
    if (this != &other) {
      release();
      lock_ = ::std::exchange(other.lock_, nullptr);
      poison_ = other.poison_;
    }
    return *this;
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;
  ~MutexGuard() { release(); }

  T& operator*() const { return lock_->data_; }
  T* operator->() const { return &lock_->data_; }

 private:
  friend class Mutex<T>;
  friend class Condvar;

  MutexGuard(const Mutex<T>& lock, poison::Guard poison) : lock_(&lock), poison_(poison) {}
  // The guard of a mutex just locked, checked for poison.
  static LockResult<MutexGuard> make(const Mutex<T>& lock) {
    return poison::lock_result(lock.poison_.get(), MutexGuard(lock, lock.poison_.guard()));
  }
  void release() {
    if (lock_ == nullptr) return;
    lock_->poison_.done(poison_);
    lock_->inner_.unlock();
    lock_ = nullptr;
  }

  const Mutex<T>* lock_;
  poison::Guard poison_;
};

}  // namespace quon::std::sync

namespace quon::core::fmt {
// A guard prints as its data.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::std::sync::MutexGuard<T>> {
  static Result fmt(const ::quon::std::sync::MutexGuard<T>& g, Formatter& f) {
    return Debug<T>::fmt(*g, f);
  }
};
template <class T>
  requires Implements<Display, T>
struct Display<::quon::std::sync::MutexGuard<T>> {
  static Result fmt(const ::quon::std::sync::MutexGuard<T>& g, Formatter& f) {
    return Display<T>::fmt(*g, f);
  }
};
// Mutex { data: 5, poisoned: false, .. }, with "<locked>" for the data while
// another guard holds it.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::std::sync::Mutex<T>> {
  static Result fmt(const ::quon::std::sync::Mutex<T>& m, Formatter& f) {
    return ::quon::std::sync::poison::debug_lock(f, "Mutex", m.try_lock(), m.is_poisoned());
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
