// Failed internal checks: "assertion failed: " and the checked condition,
// one fixed text made when compiled (so the payload is static text, like
// any fixed message).
//
//     void reserve(usize n, usize capacity, Location loc = {}) {
//       if (n > capacity) panicking::assertion::failed<"self.capacity() >= n">(loc);
//     }
//     Str text = panicking::assertion::message<"signal(...) != SIG_ERR">();   // for an abort
#pragma once

#include "quon/config.hpp"
#include "quon/core/fmt/compile/parse.hpp"
#include "quon/core/panicking.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::panicking::assertion {

namespace detail {
inline constexpr char PREFIX[] = "assertion failed: ";

template <fmt::compile::Literal C>
struct Text {
  static constexpr usize LEN = sizeof(PREFIX) - 1 + C.size;
  char bytes[LEN];
  consteval Text() : bytes() {
    for (usize i = 0; i + 1 < sizeof(PREFIX); ++i) bytes[i] = PREFIX[i];
    for (usize i = 0; i < C.size; ++i) bytes[sizeof(PREFIX) - 1 + i] = C.text[i];
  }
};
template <fmt::compile::Literal C>
inline constexpr Text<C> TEXT{};
}  // namespace detail

// "assertion failed: <condition>".
template <fmt::compile::Literal C>
constexpr Str message() {
  return Str::from_utf8_unchecked(detail::TEXT<C>.bytes, detail::Text<C>::LEN);
}

// Panics with `message<C>()` at `loc`.
template <fmt::compile::Literal C>
[[noreturn]] QUON_COLD void failed(Location loc = {}) {
  panicking::panic(message<C>(), loc);
}

}  // namespace quon::core::panicking::assertion
