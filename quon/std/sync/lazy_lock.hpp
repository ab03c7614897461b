// `LazyLock<T>`: a value computed on first access, safely from any thread.
//
//     Vec<u32> sieve(u32 limit);
//     constinit LazyLock<Vec<u32>> PRIMES([] { return sieve(1000); });
//     usize n = PRIMES->len();          // the first access runs the function
//     const Vec<u32>& p = PRIMES.force();
//
// If the function panics, the value stays absent and every later access
// panics with "Lazy instance has previously been poisoned".
#pragma once

#include <type_traits>
#include <utility>

#include "quon/config.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/option.hpp"
#include "quon/core/panicking.hpp"
#include "quon/std/sync/once_lock.hpp"

namespace quon::std::sync {

template <class T, class F = T (*)()>
class LazyLock {
 public:
  constexpr explicit LazyLock(F init) : cell_(), init_(Some(::std::move(init))) {}
  LazyLock(const LazyLock&) = delete;
  LazyLock& operator=(const LazyLock&) = delete;

  // The value, computed by the first caller. Panics: the function panicked
  // in an earlier access ("Lazy instance has previously been poisoned").
  const T& force() const {
    return cell_.get_or_init([this] {
      Option<F> init = init_.take();
      if (init.is_none()) core::panicking::panic("Lazy instance has previously been poisoned", {});
      return ::std::move(init).unwrap_unchecked()();
    });
  }
  const T& operator*() const { return force(); }
  const T* operator->() const { return &force(); }

 private:
  friend struct core::fmt::Debug<LazyLock>;

  OnceLock<T> cell_;
  mutable Option<F> init_;  // taken by the one run that uses it
};

template <class F>
LazyLock(F) -> LazyLock<::std::invoke_result_t<F&>, F>;

}  // namespace quon::std::sync

namespace quon::core::fmt {
// Lazy { cell: Once(5), .. }
template <class T, class F>
  requires Implements<Debug, T>
struct Debug<::quon::std::sync::LazyLock<T, F>> {
  static Result fmt(const ::quon::std::sync::LazyLock<T, F>& lazy, Formatter& f) {
    return f.debug_struct("Lazy").field("cell", lazy.cell_).finish_non_exhaustive();
  }
};
}  // namespace quon::core::fmt
