#include "quon/core/str/pattern.hpp"

#include "quon/core/fmt.hpp"

namespace quon::core::fmt {

Result Debug<str::pattern::SearchStep>::fmt(const str::pattern::SearchStep& step, Formatter& f) {
  using Kind = str::pattern::SearchStep::Kind;
  if (step.kind == Kind::Done) return f.write_str("Done");
  Str name = step.kind == Kind::Match ? Str("Match") : Str("Reject");
  return f.write_fmt(format_args("{}({:?}, {:?})"_f, name, step.start, step.end));
}

}  // namespace quon::core::fmt
