// `core::fmt`: formatting text without allocating.
//
//     struct Discard : fmt::Write {
//       fmt::Result write_str(Str) override { return Ok(); }
//     };
//     Discard sink;                     // `_f` comes from `quon::literals` or the prelude
//     fmt::Result r = fmt::write(sink, "{:>5}|{:<3}|{:^7?}"_f, 42, true, Str("x"));
//
// See fmt/traits.hpp for implementing Display or Debug for a type, and
// fmt/compile/format_string.hpp for the format-string syntax.
#pragma once

#include "quon/core/char_/escape.hpp"
#include "quon/core/fmt/arguments.hpp"
#include "quon/core/fmt/builders.hpp"
#include "quon/core/fmt/compile/format_string.hpp"
#include "quon/core/fmt/float_.hpp"
#include "quon/core/fmt/formatter.hpp"
#include "quon/core/fmt/impls.hpp"
#include "quon/core/fmt/num.hpp"
#include "quon/core/fmt/traits.hpp"
#include "quon/core/fmt/vocabulary.hpp"
#include "quon/core/str/escape.hpp"

namespace quon::core::fmt {

// Runs `"..."_f` with `args` into `sink`.
template <Sink S, compile::Literal L, class... A>
Result write(S& sink, FormatString<L> format, const A&... args) {
  auto&& w = as_write(sink);
  return fmt::write(static_cast<Write&>(w), format_args(format, args...));
}

}  // namespace quon::core::fmt
