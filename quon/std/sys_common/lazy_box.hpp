// `LazyBox<T>`: a pointer to a heap object that is created on first use.
//
//     struct Allocated {                 // the object's three operations
//       static Allocated* init();        // allocate and initialise
//       static void cancel_init(Allocated* p);  // undo an init that lost a race
//       static void destroy(Allocated* p);      // the owner is going away
//     };
//     constinit LazyBox<Allocated> box;  // all zero: no allocation yet
//     Allocated* p = box.get();          // every caller gets the same object
//
// The locks keep their POSIX objects in one: a lock is then a constant that
// costs nothing until used, and its POSIX object never moves once it exists.
#pragma once

#include <atomic>
#include <concepts>

#include "quon/config.hpp"

namespace quon::std::sys_common::lazy_box {

template <class T>
concept LazyInit = requires(T* p) {
  { T::init() } -> ::std::same_as<T*>;
  T::cancel_init(p);
  T::destroy(p);
};

template <LazyInit T>
class LazyBox {
 public:
  constexpr LazyBox() : ptr_(nullptr) {}
  LazyBox(const LazyBox&) = delete;
  LazyBox& operator=(const LazyBox&) = delete;
  ~LazyBox() {
    T* p = ptr_.load(::std::memory_order_relaxed);
    if (p != nullptr) T::destroy(p);
  }

  // The object, created by the first caller.
  QUON_INLINE T* get() const {
    T* p = ptr_.load(::std::memory_order_acquire);
    if (QUON_LIKELY(p != nullptr)) return p;
    return initialize();
  }

  // The object if it exists yet, else null.
  T* peek() const { return ptr_.load(::std::memory_order_acquire); }

 private:
  QUON_NOINLINE T* initialize() const {
    T* fresh = T::init();
    T* winner = nullptr;
    if (ptr_.compare_exchange_strong(winner, fresh, ::std::memory_order_acq_rel,
                                     ::std::memory_order_acquire))
      return fresh;
    T::cancel_init(fresh);
    return winner;
  }

  mutable ::std::atomic<T*> ptr_;
};

}  // namespace quon::std::sys_common::lazy_box
