// The definitions of the searching members of `Str` (declared in view.hpp).
// The `Str` and `Char` overloads exist so that literals convert; each forwards
// to the template, and the searchers do the work in the library.
// Part of quon/core/str/pattern.hpp, which includes the module in order:
// include that (or view.hpp) rather than this file.
#pragma once

#include <utility>

#include "quon/core/option.hpp"
#include "quon/core/str/pattern/char.hpp"
#include "quon/core/str/pattern/chars.hpp"
#include "quon/core/str/pattern/iter.hpp"
#include "quon/core/str/pattern/searcher.hpp"
#include "quon/core/str/pattern/str.hpp"
#include "quon/core/str/pattern/utf8.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::pattern {

// Binding `pat` by const reference keeps an array an array: `Char digits[2]` deduces `P` as
// `Char[2]` and selects the array pattern, where a by-value parameter would decay to a pointer.
template <IsPattern P>
typename PatternOf<P>::Searcher into_searcher(const P& pat, Str haystack) {
  return PatternOf<P>::into_searcher(pat, haystack);
}

// `find` and `rfind` need only the offset where the match begins; no match passes through as
// `None`.
inline Option<usize> start_of(Option<Span> m) {
  if (m.is_none()) return None;
  return Some(m.unwrap_unchecked().start);
}

// The text before and after the match `m`.
inline Option<::std::pair<Str, Str>> around(Str text, Option<Span> m) {
  if (m.is_none()) return None;
  Span at = m.unwrap_unchecked();
  // The match itself belongs to neither half. The slices are unchecked, so `m` must come from a
  // searcher over this same `text`.
  return Some(::std::pair<Str, Str>(utf8::unchecked_slice(text, 0, at.start),
                                    utf8::unchecked_slice(text, at.end, text.len())));
}

}  // namespace quon::core::str::pattern

namespace quon::core::str {

// Asks the pattern's trait instead of stepping a searcher here, which lets a pattern bring its own
// test: for `Str` that is the vector filter, with Two-Way set up only when the filter gives up.
template <pattern::IsPattern P>
bool Str::contains(const P& pat) const {
  return pattern::PatternOf<P>::is_contained_in(pat, *this);
}
// The explicit `<Str>` matters here and in the other forwarding overloads: a plain `contains(pat)`
// would prefer this non-template overload and call itself without end.
inline bool Str::contains(Str pat) const { return contains<Str>(pat); }
inline bool Str::contains(Char pat) const { return contains<Char>(pat); }
template <pattern::IsPattern P>
bool Str::starts_with(const P& pat) const {
  return pattern::PatternOf<P>::is_prefix_of(pat, *this);
}
inline bool Str::starts_with(Str pat) const { return starts_with<Str>(pat); }
inline bool Str::starts_with(Char pat) const { return starts_with<Char>(pat); }
template <pattern::IsPattern P>
bool Str::ends_with(const P& pat) const {
  return pattern::PatternOf<P>::is_suffix_of(pat, *this);
}
inline bool Str::ends_with(Str pat) const { return ends_with<Str>(pat); }
inline bool Str::ends_with(Char pat) const { return ends_with<Char>(pat); }
// The result is a byte offset, not a count of characters: searching "é;" for a set holding ';'
// gives 2, as 'é' takes two bytes in UTF-8.
template <pattern::IsPattern P>
Option<usize> Str::find(const P& pat) const {
  return pattern::start_of(pattern::into_searcher(pat, *this).next_match());
}
inline Option<usize> Str::find(Str pat) const { return find<Str>(pat); }
inline Option<usize> Str::find(Char pat) const { return find<Char>(pat); }
// Searches from the back only, so the pattern need not be double-ended. The index is still where
// the match starts, counted from the front of the text.
template <pattern::IsPattern P>
Option<usize> Str::rfind(const P& pat) const {
  return pattern::start_of(pattern::into_searcher(pat, *this).next_match_back());
}
inline Option<usize> Str::rfind(Str pat) const { return rfind<Str>(pat); }
inline Option<usize> Str::rfind(Char pat) const { return rfind<Char>(pat); }
// `true` keeps an empty last piece: "a,b," split at ',' gives "a", "b", "", and an empty text
// gives one empty piece. The iterator owns its searcher; with a `Slice` pattern that searcher only
// borrows the characters, so they must outlive the iteration, while arrays and predicates are
// copied.
template <pattern::IsPattern P>
pattern::Split<P> Str::split(const P& pat) const {
  return pattern::Split<P>(pattern::SplitInternal<P>(pattern::into_searcher(pat, *this), true));
}
inline pattern::Split<Str> Str::split(Str pat) const { return split<Str>(pat); }
inline pattern::Split<Char> Str::split(Char pat) const { return split<Char>(pat); }
// Uses the same `SplitInternal` as `split`, with `RSplit` swapping the ends: "a,b," gives "", "b",
// "a".
template <pattern::IsPattern P>
pattern::RSplit<P> Str::rsplit(const P& pat) const {
  return pattern::RSplit<P>(pattern::SplitInternal<P>(pattern::into_searcher(pat, *this), true));
}
inline pattern::RSplit<Str> Str::rsplit(Str pat) const { return rsplit<Str>(pat); }
inline pattern::RSplit<Char> Str::rsplit(Char pat) const { return rsplit<Char>(pat); }
// `false` drops the last piece when it is empty, and only that one: "a,b," gives "a", "b", while
// "a,," still gives "a", "". An empty text gives no pieces.
template <pattern::IsPattern P>
pattern::Split<P> Str::split_terminator(const P& pat) const {
  return pattern::Split<P>(pattern::SplitInternal<P>(pattern::into_searcher(pat, *this), false));
}
inline pattern::Split<Str> Str::split_terminator(Str pat) const {
  return split_terminator<Str>(pat);
}
inline pattern::Split<Char> Str::split_terminator(Char pat) const {
  return split_terminator<Char>(pat);
}
// The empty piece to drop comes first from this end, so the first `next()` steps over it: "a,b,"
// gives "b", "a".
template <pattern::IsPattern P>
pattern::RSplit<P> Str::rsplit_terminator(const P& pat) const {
  return pattern::RSplit<P>(pattern::SplitInternal<P>(pattern::into_searcher(pat, *this), false));
}
inline pattern::RSplit<Str> Str::rsplit_terminator(Str pat) const {
  return rsplit_terminator<Str>(pat);
}
inline pattern::RSplit<Char> Str::rsplit_terminator(Char pat) const {
  return rsplit_terminator<Char>(pat);
}
template <pattern::IsPattern P>
pattern::SplitInclusive<P> Str::split_inclusive(const P& pat) const {
  // With `false`, a text that ends in a match has no empty piece after it: "a;b;" gives "a;",
  // "b;", where `true` would add "".
  return pattern::SplitInclusive<P>(
      pattern::SplitInternal<P>(pattern::into_searcher(pat, *this), false));
}
inline pattern::SplitInclusive<Str> Str::split_inclusive(Str pat) const {
  return split_inclusive<Str>(pat);
}
inline pattern::SplitInclusive<Char> Str::split_inclusive(Char pat) const {
  return split_inclusive<Char>(pat);
}
// The last permitted piece is taken with `get_end`, without another search: for `n` = 2, "a,b,c"
// gives "a", "b,c". With `n` = 1 the whole text comes back unsearched, and with 0 there are no
// pieces.
template <pattern::IsPattern P>
pattern::SplitN<P> Str::splitn(usize n, const P& pat) const {
  return pattern::SplitN<P>(pattern::SplitInternal<P>(pattern::into_searcher(pat, *this), true), n);
}
inline pattern::SplitN<Str> Str::splitn(usize n, Str pat) const { return splitn<Str>(n, pat); }
inline pattern::SplitN<Char> Str::splitn(usize n, Char pat) const { return splitn<Char>(n, pat); }
// Counts pieces from the back, so the unsplit rest is the front of the text: for `n` = 2, "a,b,c"
// gives "c", "a,b".
template <pattern::IsPattern P>
pattern::RSplitN<P> Str::rsplitn(usize n, const P& pat) const {
  return pattern::RSplitN<P>(pattern::SplitInternal<P>(pattern::into_searcher(pat, *this), true),
                             n);
}
inline pattern::RSplitN<Str> Str::rsplitn(usize n, Str pat) const { return rsplitn<Str>(n, pat); }
inline pattern::RSplitN<Char> Str::rsplitn(usize n, Char pat) const {
  return rsplitn<Char>(n, pat);
}
// Cuts at the first match: "k=v=w" at '=' gives "k" and "v=w". Without a match the result is
// `None`, not the whole text.
template <pattern::IsPattern P>
Option<::std::pair<Str, Str>> Str::split_once(const P& pat) const {
  return pattern::around(*this, pattern::into_searcher(pat, *this).next_match());
}
inline Option<::std::pair<Str, Str>> Str::split_once(Str pat) const { return split_once<Str>(pat); }
inline Option<::std::pair<Str, Str>> Str::split_once(Char pat) const {
  return split_once<Char>(pat);
}
// Cuts at the last match instead: "k=v=w" gives "k=v" and "w".
template <pattern::IsPattern P>
Option<::std::pair<Str, Str>> Str::rsplit_once(const P& pat) const {
  return pattern::around(*this, pattern::into_searcher(pat, *this).next_match_back());
}
inline Option<::std::pair<Str, Str>> Str::rsplit_once(Str pat) const {
  return rsplit_once<Str>(pat);
}
inline Option<::std::pair<Str, Str>> Str::rsplit_once(Char pat) const {
  return rsplit_once<Char>(pat);
}
// For a set or predicate each matching character is a match of its own: a digit predicate over
// "a12" gives "1", "2", not "12".
template <pattern::IsPattern P>
pattern::Matches<P> Str::matches(const P& pat) const {
  return pattern::Matches<P>(pattern::MatchesInternal<P>(pattern::into_searcher(pat, *this)));
}
inline pattern::Matches<Str> Str::matches(Str pat) const { return matches<Str>(pat); }
inline pattern::Matches<Char> Str::matches(Char pat) const { return matches<Char>(pat); }
// Searches from the back. For a pattern that is not double-ended, these need not be the matches of
// `matches` in reverse.
template <pattern::IsPattern P>
pattern::RMatches<P> Str::rmatches(const P& pat) const {
  return pattern::RMatches<P>(pattern::MatchesInternal<P>(pattern::into_searcher(pat, *this)));
}
inline pattern::RMatches<Str> Str::rmatches(Str pat) const { return rmatches<Str>(pat); }
inline pattern::RMatches<Char> Str::rmatches(Char pat) const { return rmatches<Char>(pat); }
template <pattern::IsPattern P>
pattern::MatchIndices<P> Str::match_indices(const P& pat) const {
  return pattern::MatchIndices<P>(pattern::MatchesInternal<P>(pattern::into_searcher(pat, *this)));
}
inline pattern::MatchIndices<Str> Str::match_indices(Str pat) const {
  return match_indices<Str>(pat);
}
inline pattern::MatchIndices<Char> Str::match_indices(Char pat) const {
  return match_indices<Char>(pat);
}
// The order is reversed but the indexes still count from the front: a digit predicate over "a12"
// gives (2, "2"), then (1, "1").
template <pattern::IsPattern P>
pattern::RMatchIndices<P> Str::rmatch_indices(const P& pat) const {
  return pattern::RMatchIndices<P>(pattern::MatchesInternal<P>(pattern::into_searcher(pat, *this)));
}
inline pattern::RMatchIndices<Str> Str::rmatch_indices(Str pat) const {
  return rmatch_indices<Str>(pat);
}
inline pattern::RMatchIndices<Char> Str::rmatch_indices(Char pat) const {
  return rmatch_indices<Char>(pat);
}
template <pattern::IsPattern P>
Str Str::trim_start_matches(const P& pat) const {
  // Everything up to the first reject is a run of matches.
  auto matcher = pattern::into_searcher(pat, *this);
  Option<pattern::Span> reject = matcher.next_reject();
  // No reject means that the whole text matched or was empty, so `start` becomes `len_` and the
  // result is empty. Otherwise the reject's start is kept: trimming spaces from "  ab" rejects [2,
  // 3) and leaves "ab".
  usize start = reject.is_some() ? reject.unwrap_unchecked().start : len_;
  return pattern::utf8::unchecked_slice(*this, start, len_);
}
inline Str Str::trim_start_matches(Str pat) const { return trim_start_matches<Str>(pat); }
inline Str Str::trim_start_matches(Char pat) const { return trim_start_matches<Char>(pat); }
template <pattern::IsPattern P>
Str Str::trim_end_matches(const P& pat) const {
  auto matcher = pattern::into_searcher(pat, *this);
  Option<pattern::Span> reject = matcher.next_reject_back();
  // The kept text includes the rejected piece, hence its `end`: trimming spaces from "ab  "
  // rejects [1, 2) and leaves [0, 2). Without a reject everything goes.
  usize end = reject.is_some() ? reject.unwrap_unchecked().end : 0;
  return pattern::utf8::unchecked_slice(*this, 0, end);
}
inline Str Str::trim_end_matches(Str pat) const { return trim_end_matches<Str>(pat); }
inline Str Str::trim_end_matches(Char pat) const { return trim_end_matches<Char>(pat); }
template <pattern::DoubleEndedPattern P>
Str Str::trim_matches(const P& pat) const {
  // One searcher from both ends: the ends meet when everything matches.
  auto matcher = pattern::into_searcher(pat, *this);
  // This consumes the first piece to keep, so the backward search below cannot return it again.
  Option<pattern::Span> first = matcher.next_reject();
  if (first.is_none()) return pattern::utf8::unchecked_slice(*this, 0, 0);
  Option<pattern::Span> last = matcher.next_reject_back();
  // `last` is `None` when `first` was the only reject. Trimming spaces from " a " finds `first` =
  // [1, 2); the back then steps over [2, 3) and meets the front at 2, so `end` falls back to 2 and
  // "a" remains.
  usize end = last.is_some() ? last.unwrap_unchecked().end : first.unwrap_unchecked().end;
  return pattern::utf8::unchecked_slice(*this, first.unwrap_unchecked().start, end);
}
// Compiles only while the `Char` searcher is `DOUBLE_ENDED`, since the template it names is
// constrained.
inline Str Str::trim_matches(Char pat) const { return trim_matches<Char>(pat); }
// Like `starts_with`, this leaves the work to the pattern's trait and builds no searcher here.
template <pattern::IsPattern P>
Option<Str> Str::strip_prefix(const P& pat) const {
  return pattern::PatternOf<P>::strip_prefix_of(pat, *this);
}
inline Option<Str> Str::strip_prefix(Str pat) const { return strip_prefix<Str>(pat); }
inline Option<Str> Str::strip_prefix(Char pat) const { return strip_prefix<Char>(pat); }
template <pattern::IsPattern P>
Option<Str> Str::strip_suffix(const P& pat) const {
  return pattern::PatternOf<P>::strip_suffix_of(pat, *this);
}
inline Option<Str> Str::strip_suffix(Str pat) const { return strip_suffix<Str>(pat); }
inline Option<Str> Str::strip_suffix(Char pat) const { return strip_suffix<Char>(pat); }

}  // namespace quon::core::str
