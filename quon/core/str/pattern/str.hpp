// Searching for a text: the Two-Way algorithm of Crochemore and Perrin, linear
// in time with constant space, plus a searcher for the empty needle.
//
//     StrSearcher s("banana", "an");
//     Option<Span> a = s.next_match();        // Some(Span{1, 3})
//     Option<Span> b = s.next_match();        // Some(Span{3, 5})
//     Option<Span> c = s.next_match_back();   // backwards from the end: Some(Span{3, 5})
//
// Matches from either end do not overlap one another, but the two ends may
// disagree ("aaa" holds "aa" at 0 from the front, at 1 from the back), so the
// searcher is not double-ended.
// Part of quon/core/str/pattern.hpp, which includes the module in order:
// include that (or view.hpp) rather than this file.
#pragma once

#include "quon/config.hpp"
#include "quon/core/construct_at.hpp"
#include "quon/core/option.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/pattern/searcher.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::pattern {

// The empty needle matches at every character boundary, 0 and the end included.
struct EmptyNeedle {
  usize position;
  usize end;
  bool is_match_fw;
  bool is_match_bw;
  bool is_finished;
};

struct TwoWaySearcher {
  // Set up for `needle` (not empty) over a haystack of `haystack_len` bytes.
  QUON_EXPORT TwoWaySearcher(Slice<const u8> needle, usize haystack_len);
  // The cursors alone: the needle's factorization waits until Two-Way first
  // runs, since the vector filter ahead of it settles most searches.
  static constexpr TwoWaySearcher deferred(usize haystack_len) {
    return TwoWaySearcher(haystack_len);
  }
  bool is_set_up() const { return period != 0; }

  // False only when no needle byte shares the low six bits of `b`.
  bool byteset_contains(u8 b) const { return (byteset >> (b & 63)) & 1; }
  // `memory` is the maximum value in the long-period case.
  bool is_long_period() const { return memory == static_cast<usize>(-1); }

  usize crit_pos;       // critical factorization of the needle
  usize crit_pos_back;  // critical factorization of the reversed needle
  usize period;         // the needle's period, or the long-period shift
  u64 byteset;          // bit (b & 63) for every needle byte b
  usize position;       // forward cursor
  usize end;            // backward cursor (exclusive)
  usize memory;         // needle prefix known to match at `position`
  usize memory_back;    // needle suffix known to match before `end`

 private:
  constexpr explicit TwoWaySearcher(usize haystack_len)
      : crit_pos(0),
        crit_pos_back(0),
        period(0),
        byteset(0),
        position(0),
        end(haystack_len),
        memory(0),
        memory_back(0) {}
};

class StrSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = false;

  StrSearcher(Str haystack, Str needle) : haystack_(haystack), needle_(needle) {
    if (needle.is_empty())
      ::std::construct_at(&empty_, EmptyNeedle{0, haystack.len(), true, true, false});
    else
      ::std::construct_at(&two_way_, TwoWaySearcher::deferred(haystack.len()));
  }

  Str haystack() const { return haystack_; }

  QUON_EXPORT SearchStep next();
  QUON_EXPORT Option<Span> next_match();
  QUON_EXPORT Option<Span> next_reject();
  QUON_EXPORT SearchStep next_back();
  QUON_EXPORT Option<Span> next_match_back();
  QUON_EXPORT Option<Span> next_reject_back();

 private:
  // `two_way_`, its factorization done on first use.
  TwoWaySearcher& two_way();

  Str haystack_;
  Str needle_;
  // `StrSearcherImpl`: `empty_` for an empty needle, `two_way_` otherwise.
  union {
    EmptyNeedle empty_;
    TwoWaySearcher two_way_;
  };
};

template <>
struct Pattern<Str> {
  using Searcher = StrSearcher;

  static StrSearcher into_searcher(Str needle, Str haystack) {
    return StrSearcher(haystack, needle);
  }
  // A 16-byte vector probe on two needle bytes; Two-Way when no second probe
  // byte differs from the first.
  QUON_EXPORT static bool is_contained_in(Str needle, Str haystack);
  static bool is_prefix_of(Str needle, Str haystack) {
    return haystack.len() >= needle.len() &&
           __builtin_memcmp(haystack.as_ptr(), needle.as_ptr(), needle.len()) == 0;
  }
  static bool is_suffix_of(Str needle, Str haystack) {
    return haystack.len() >= needle.len() &&
           __builtin_memcmp(haystack.as_ptr() + haystack.len() - needle.len(), needle.as_ptr(),
                            needle.len()) == 0;
  }
  static Option<Str> strip_prefix_of(Str needle, Str haystack) {
    if (!is_prefix_of(needle, haystack)) return None;
    return Some(utf8::unchecked_slice(haystack, needle.len(), haystack.len()));
  }
  static Option<Str> strip_suffix_of(Str needle, Str haystack) {
    if (!is_suffix_of(needle, haystack)) return None;
    return Some(utf8::unchecked_slice(haystack, 0, haystack.len() - needle.len()));
  }
};

}  // namespace quon::core::str::pattern
