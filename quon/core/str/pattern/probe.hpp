// The two-byte vector filter behind text search, used inside the library by
// `find` and `contains` ahead of Two-Way. Not exported.
//
//     Str hay = "an ant", pat = "ant";
//     usize second = probe::second_probe(pat.as_ptr(), pat.len());   // 2: 't' differs from 'a'
//     probe::Outcome o = probe::find(hay.as_ptr(), hay.len(), pat.as_ptr(), pat.len(), second, 0);
//
// Every failed candidate is charged its needle length; once that exceeds the
// bytes scanned (plus a constant), the filter gives up where it stands so the
// caller finishes with Two-Way and no input costs more than linear time.
#pragma once

#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/pattern/str.hpp"

namespace quon::core::str::pattern::probe {

struct Outcome {
  enum class Kind : u8 { Found, Absent, GaveUp };
  Kind kind;
  usize at;  // the match (`Found`) or where Two-Way should resume (`GaveUp`)
};

// The highest of n-1 .. n-4 whose byte differs from the first; 0 if none,
// and the filter then tests the first byte alone.
usize second_probe(const u8* pat, usize n);

// The leftmost match of `pat[0, n)` in `hay[from, m)`, for n >= 1 and `offset` < n.
Outcome find(const u8* hay, usize m, const u8* pat, usize n, usize offset, usize from);

// Two-Way's next forward match from `t.position`, ignoring no state but its own.
Option<Span> two_way_next(TwoWaySearcher& t, Slice<const u8> hay, Slice<const u8> needle);

}  // namespace quon::core::str::pattern::probe
