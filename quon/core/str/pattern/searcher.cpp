/*
 * Prints a search step for debugging: `Done` as a bare word, since its indexes carry no position,
 * the other kinds with both byte indexes.
 */
#include "quon/core/fmt.hpp"
#include "quon/core/str/pattern.hpp"

namespace quon::core::fmt {

Result Debug<str::pattern::SearchStep>::fmt(const str::pattern::SearchStep& step, Formatter& f) {
  using Kind = str::pattern::SearchStep::Kind;
  if (step.kind == Kind::Done) return f.write_str("Done");
  return f.debug_tuple_field2_finish(step.kind == Kind::Match ? Str("Match") : Str("Reject"),
                                     step.start, step.end);
}

}  // namespace quon::core::fmt
