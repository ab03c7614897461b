// Debug of atomics: the value they hold, loaded with relaxed ordering.
//
//     ::std::atomic<u32> hits{3};
//     format("{:?}"_f, hits);   // "3"
//
// Apart from `core::fmt` because `<atomic>` costs more to compile than the
// whole formatting engine.
#pragma once

#include <atomic>
#include <concepts>
#include <type_traits>

#include "quon/core/fmt.hpp"

namespace quon::core::fmt {
template <class T>
  requires Implements<Debug, T> && (Integer<T> || ::std::same_as<T, bool> || ::std::is_pointer_v<T>)
struct Debug<::std::atomic<T>> {
  static Result fmt(const ::std::atomic<T>& a, Formatter& f) {
    return Debug<T>::fmt(a.load(::std::memory_order_relaxed), f);
  }
};

}  // namespace quon::core::fmt
