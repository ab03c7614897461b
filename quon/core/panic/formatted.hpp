// `panic(fmt, args...)`: a panic with a formatted message, reported at the
// caller's location, written as one statement.
//
//     void check(usize i, usize len) {
//       if (i >= len) quon::panic("index {} out of {}"_f, i, len);
//     }
//
// A class template rather than a function, so that the caller's location can
// follow the variadic arguments as a defaulted constructor parameter.
#pragma once

#include "quon/core/fmt.hpp"
#include "quon/core/panicking.hpp"

namespace quon::core::panic::formatted {

template <class... A>
struct panic {
  template <fmt::compile::Literal S>
  [[noreturn]] panic(fmt::FormatString<S> f, const A&... args, Location loc = {}) {
    panicking::panic_fmt(fmt::Arguments(fmt::format_args(f, args...)), loc);
  }
};
template <fmt::compile::Literal S, class... A>
panic(fmt::FormatString<S>, const A&...) -> panic<A...>;

}  // namespace quon::core::panic::formatted

namespace quon {
using core::panic::formatted::panic;
}
