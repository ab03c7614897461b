// `RwLock<T>`: data that many threads may read at once, or one may write.
//
//     struct Config { Str name = "old"; };
//     constinit RwLock<Config> config;
//     {
//       RwLockReadGuard<Config> r = config.read().unwrap();   // shared
//       use(r->name);
//     }
//     config.write().unwrap()->name = "new";                  // exclusive
//
// A write guard released while its thread panics poisons the lock; read
// guards never poison, but `read` reports a poisoned lock. Asking for the
// write lock while this thread holds the lock in either mode, or for a read
// lock while it holds the write lock, panics. A guard must be released on the
// thread that took it.
#pragma once

#include <concepts>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/result.hpp"
#include "quon/std/sync/poison.hpp"
#include "quon/std/sys/unix/locks/futex_rwlock.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sync {

template <class T>
class RwLockReadGuard;
template <class T>
class RwLockWriteGuard;

template <class T>
class RwLock {
 public:
  constexpr explicit RwLock(T value) : inner_(), poison_(), data_(::std::move(value)) {}
  constexpr RwLock()
    requires ::std::default_initializable<T>
      : inner_(), poison_(), data_() {}
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;

  // Waits for shared access; `PoisonError` holding the guard when poisoned.
  // Panics: this thread holds the write lock ("rwlock read lock would result
  // in deadlock").
  LockResult<RwLockReadGuard<T>> read() const {
    inner_.read();
    return poison::lock_result(poison_.get(), RwLockReadGuard<T>(*this));
  }
  // Shared access if no writer holds the lock now; else `WouldBlock`.
  TryLockResult<RwLockReadGuard<T>> try_read() const {
    if (!inner_.try_read()) return Err(TryLockError<RwLockReadGuard<T>>::would_block());
    return poison::try_lock_result(poison::lock_result(poison_.get(), RwLockReadGuard<T>(*this)));
  }
  // Waits for exclusive access; `PoisonError` holding the guard when
  // poisoned. Panics: this thread holds the lock ("rwlock write lock would
  // result in deadlock").
  LockResult<RwLockWriteGuard<T>> write() const {
    inner_.write();
    return RwLockWriteGuard<T>::make(*this);
  }
  // Exclusive access if the lock is free now; else `WouldBlock`.
  TryLockResult<RwLockWriteGuard<T>> try_write() const {
    if (!inner_.try_write()) return Err(TryLockError<RwLockWriteGuard<T>>::would_block());
    return poison::try_lock_result(RwLockWriteGuard<T>::make(*this));
  }

  bool is_poisoned() const { return poison_.get(); }
  void clear_poison() const { poison_.clear(); }

  // The data, moved out; wrapped in `PoisonError` when poisoned.
  LockResult<T> into_inner() && { return poison::lock_result(poison_.get(), ::std::move(data_)); }
  // The data, without locking: this reference is the only one.
  LockResult<T*> get_mut() { return poison::lock_result(poison_.get(), &data_); }

 private:
  friend class RwLockReadGuard<T>;
  friend class RwLockWriteGuard<T>;

  sys::unix::locks::RwLock inner_;
  poison::Flag poison_;
  mutable T data_;
};

// Shared access to an `RwLock`'s data, released when destroyed.
template <class T>
class RwLockReadGuard {
 public:
  RwLockReadGuard(RwLockReadGuard&& other)
      : data_(other.data_), inner_lock_(::std::exchange(other.inner_lock_, nullptr)) {}
  RwLockReadGuard& operator=(RwLockReadGuard&& other) {
    if (this != &other) {
      release();
      data_ = other.data_;
      inner_lock_ = ::std::exchange(other.inner_lock_, nullptr);
    }
    return *this;
  }
  RwLockReadGuard(const RwLockReadGuard&) = delete;
  RwLockReadGuard& operator=(const RwLockReadGuard&) = delete;
  ~RwLockReadGuard() { release(); }

  const T& operator*() const { return *data_; }
  const T* operator->() const { return data_; }

 private:
  friend class RwLock<T>;
  explicit RwLockReadGuard(const RwLock<T>& lock) : data_(&lock.data_), inner_lock_(&lock.inner_) {}
  void release() {
    if (inner_lock_ == nullptr) return;
    inner_lock_->read_unlock();
    inner_lock_ = nullptr;
  }

  const T* data_;
  const sys::unix::locks::RwLock* inner_lock_;
};

// Exclusive access to an `RwLock`'s data, released when destroyed (also
// during unwinding, which poisons the lock).
template <class T>
class RwLockWriteGuard {
 public:
  RwLockWriteGuard(RwLockWriteGuard&& other)
      : lock_(::std::exchange(other.lock_, nullptr)), poison_(other.poison_) {}
  RwLockWriteGuard& operator=(RwLockWriteGuard&& other) {
    if (this != &other) {
      release();
      lock_ = ::std::exchange(other.lock_, nullptr);
      poison_ = other.poison_;
    }
    return *this;
  }
  RwLockWriteGuard(const RwLockWriteGuard&) = delete;
  RwLockWriteGuard& operator=(const RwLockWriteGuard&) = delete;
  ~RwLockWriteGuard() { release(); }

  T& operator*() const { return lock_->data_; }
  T* operator->() const { return &lock_->data_; }

 private:
  friend class RwLock<T>;
  RwLockWriteGuard(const RwLock<T>& lock, poison::Guard poison) : lock_(&lock), poison_(poison) {}
  static LockResult<RwLockWriteGuard> make(const RwLock<T>& lock) {
    return poison::lock_result(lock.poison_.get(), RwLockWriteGuard(lock, lock.poison_.guard()));
  }
  void release() {
    if (lock_ == nullptr) return;
    lock_->poison_.done(poison_);
    lock_->inner_.write_unlock();
    lock_ = nullptr;
  }

  const RwLock<T>* lock_;
  poison::Guard poison_;
};

}  // namespace quon::std::sync

namespace quon::core::fmt {
// A guard prints as its data.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::std::sync::RwLockReadGuard<T>> {
  static Result fmt(const ::quon::std::sync::RwLockReadGuard<T>& g, Formatter& f) {
    return Debug<T>::fmt(*g, f);
  }
};
template <class T>
  requires Implements<Display, T>
struct Display<::quon::std::sync::RwLockReadGuard<T>> {
  static Result fmt(const ::quon::std::sync::RwLockReadGuard<T>& g, Formatter& f) {
    return Display<T>::fmt(*g, f);
  }
};
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::std::sync::RwLockWriteGuard<T>> {
  static Result fmt(const ::quon::std::sync::RwLockWriteGuard<T>& g, Formatter& f) {
    return Debug<T>::fmt(*g, f);
  }
};
template <class T>
  requires Implements<Display, T>
struct Display<::quon::std::sync::RwLockWriteGuard<T>> {
  static Result fmt(const ::quon::std::sync::RwLockWriteGuard<T>& g, Formatter& f) {
    return Display<T>::fmt(*g, f);
  }
};
// RwLock { data: 5, poisoned: false, .. }, with "<locked>" for the data while
// a writer holds it.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::std::sync::RwLock<T>> {
  static Result fmt(const ::quon::std::sync::RwLock<T>& l, Formatter& f) {
    return ::quon::std::sync::poison::debug_lock(f, "RwLock", l.try_read(), l.is_poisoned());
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
