// Part of quon/core/hash.hpp.
//
// `Hash` of the C++ library's tuples and pairs, kept apart so that the
// headers of the buffers, which include the trait, do not pay for <tuple>.
#pragma once

#include <tuple>
#include <utility>

#include "quon/core/hash/hash.hpp"

namespace quon::core::hash {

// Tuples feed their members in order.
template <class... T>
struct Hash<::std::tuple<T...>> {
  template <class H>
  static void hash(const ::std::tuple<T...>& t, H& state) {
    ::std::apply([&](const auto&... member) { (hash::hash(member, state), ...); }, t);
  }
};
template <class A, class B>
struct Hash<::std::pair<A, B>> {
  template <class H>
  static void hash(const ::std::pair<A, B>& p, H& state) {
    hash::hash(p.first, state);
    hash::hash(p.second, state);
  }
};

}  // namespace quon::core::hash
