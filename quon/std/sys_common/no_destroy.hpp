// `NoDestroy<T>`: a process-wide object that is never destroyed.
//
//     #include "quon/std/sync/rwlock.hpp"
//     struct Config { u32 level = 1; };
//     constinit NoDestroy<std::sync::RwLock<Config>> CONFIG{Config{}};
//     auto r = CONFIG->read();
//
// For statics that other threads may still use while the process exits
// (the standard streams, the panic hook): destroying them at exit would pull
// them away from under those threads.
#pragma once

#include <utility>

namespace quon::std::sys_common {

template <class T>
class NoDestroy {
 public:
  template <class... A>
  constexpr explicit NoDestroy(A&&... args) : value_(::std::forward<A>(args)...) {}
  NoDestroy(const NoDestroy&) = delete;
  NoDestroy& operator=(const NoDestroy&) = delete;
  ~NoDestroy() {}

  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  union {
    T value_;
  };
};

}  // namespace quon::std::sys_common
