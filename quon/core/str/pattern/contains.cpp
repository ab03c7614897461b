// The contains test for a text needle. Most needles have a second byte, near
// their end, that differs from the first; comparing both against a vector of
// haystack positions at once finds candidates without the Two-Way set-up,
// which is paid only when the candidates keep failing.
#include "quon/core/str/pattern.hpp"
#include "quon/core/str/pattern/probe.hpp"

namespace quon::core::str::pattern {

bool Pattern<Str>::is_contained_in(Str needle, Str haystack) {
  const u8* pat = needle.as_ptr();
  const u8* hay = haystack.as_ptr();
  usize n = needle.len(), m = haystack.len();
  if (n >= m) return n == m && __builtin_memcmp(pat, hay, n) == 0;

  if (n == 0) return true;
  probe::Outcome o = probe::find(hay, m, pat, n, probe::second_probe(pat, n), 0);
  if (o.kind != probe::Outcome::Kind::GaveUp) return o.kind == probe::Outcome::Kind::Found;
  TwoWaySearcher t(needle.as_bytes(), m);
  t.position = o.at;
  return probe::two_way_next(t, haystack.as_bytes(), needle.as_bytes()).is_some();
}

}  // namespace quon::core::str::pattern
