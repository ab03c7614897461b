// `ReentrantMutex<T>`: a lock that the thread holding it may take again;
// the standard streams use it so that a thread printing while it prints
// (from a panic, say) does not block on itself.
//
//     #include "quon/core/cell.hpp"
//     ReentrantMutex<RefCell<String>> out{RefCell<String>()};
//     ReentrantMutexGuard<RefCell<String>> a = out.lock();
//     ReentrantMutexGuard<RefCell<String>> b = out.lock();   // same thread: nests
//
// The guard gives shared access only (mutate through a cell). Only the last
// guard's release unlocks. It does not poison.
#pragma once

#include <atomic>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/std/sys/unix/locks/futex_mutex.hpp"

// `unix` is a predefined macro in GNU modes; the namespace needs the name.
#pragma push_macro("unix")
#undef unix

namespace quon::std::sync::remutex {

// A number that identifies the calling thread among live threads: the
// address of a thread-local byte. Never 0.
QUON_EXPORT usize current_thread_unique_ptr();

// The counting lock under every `ReentrantMutex`.
class RawReentrantMutex {
 public:
  constexpr RawReentrantMutex() : mutex_(), owner_(0), lock_count_(0) {}
  RawReentrantMutex(const RawReentrantMutex&) = delete;
  RawReentrantMutex& operator=(const RawReentrantMutex&) = delete;

  // Panics: this thread holds it 2^32 - 1 times already ("lock count
  // overflow in reentrant mutex").
  QUON_EXPORT void lock() const;
  QUON_EXPORT bool try_lock() const;
  // The calling thread must hold it.
  QUON_EXPORT void unlock() const;

 private:
  // Takes it again when this thread owns it already; false otherwise.
  bool relock(usize me) const;

  sys::unix::locks::Mutex mutex_;
  // The owner's identity, or 0. Relaxed: only the owner can see itself here.
  mutable ::std::atomic<usize> owner_;
  mutable u32 lock_count_;  // touched by the owner only
};

template <class T>
class ReentrantMutexGuard;

template <class T>
class ReentrantMutex {
 public:
  constexpr explicit ReentrantMutex(T value) : raw_(), data_(::std::move(value)) {}

  // Waits for the lock; at once when this thread holds it. Panics: the
  // count would overflow.
  ReentrantMutexGuard<T> lock() const {
    raw_.lock();
    return ReentrantMutexGuard<T>(*this);
  }
  // The guard if the lock is free or this thread holds it; else `None`.
  Option<ReentrantMutexGuard<T>> try_lock() const {
    if (!raw_.try_lock()) return None;
    return Some(ReentrantMutexGuard<T>(*this));
  }

 private:
  friend class ReentrantMutexGuard<T>;
  RawReentrantMutex raw_;
  T data_;
};

// Shared access to a `ReentrantMutex`'s data; the last one released unlocks.
template <class T>
class ReentrantMutexGuard {
 public:
  ReentrantMutexGuard(ReentrantMutexGuard&& other) : lock_(::std::exchange(other.lock_, nullptr)) {}
  ReentrantMutexGuard& operator=(ReentrantMutexGuard&& other) {
    if (this != &other) {
      release();
      lock_ = ::std::exchange(other.lock_, nullptr);
    }
    return *this;
  }
  ReentrantMutexGuard(const ReentrantMutexGuard&) = delete;
  ReentrantMutexGuard& operator=(const ReentrantMutexGuard&) = delete;
  ~ReentrantMutexGuard() { release(); }

  const T& operator*() const { return lock_->data_; }
  const T* operator->() const { return &lock_->data_; }

 private:
  friend class ReentrantMutex<T>;
  explicit ReentrantMutexGuard(const ReentrantMutex<T>& lock) : lock_(&lock) {}
  void release() {
    if (lock_ == nullptr) return;
    lock_->raw_.unlock();
    lock_ = nullptr;
  }

  const ReentrantMutex<T>* lock_;
};

}  // namespace quon::std::sync::remutex

namespace quon::std::sync {
using remutex::ReentrantMutex;
using remutex::ReentrantMutexGuard;
}  // namespace quon::std::sync

namespace quon::core::fmt {
// A guard prints as its data.
template <class T>
  requires Implements<Debug, T>
struct Debug<::quon::std::sync::ReentrantMutexGuard<T>> {
  static Result fmt(const ::quon::std::sync::ReentrantMutexGuard<T>& g, Formatter& f) {
    return Debug<T>::fmt(*g, f);
  }
};
template <class T>
  requires Implements<Display, T>
struct Display<::quon::std::sync::ReentrantMutexGuard<T>> {
  static Result fmt(const ::quon::std::sync::ReentrantMutexGuard<T>& g, Formatter& f) {
    return Display<T>::fmt(*g, f);
  }
};
}  // namespace quon::core::fmt

#pragma pop_macro("unix")
