// The search protocol: a pattern is turned into a searcher that walks a text
// (its haystack) and reports steps, and every text operation is built on those
// steps.
//
//     CharSearcher s = Pattern<Char>::into_searcher(',', "a,b");
//     SearchStep a = s.next();         // Reject(0, 1)
//     Option<Span> m = s.next_match(); // Some(Span{1, 2})
//     SearchStep b = s.next();         // Reject(2, 3), then Done
//
// A searcher's steps from the front cover the haystack with adjacent spans on
// character boundaries; `next_back` and friends walk from the back the same way.
// Part of quon/core/str/pattern.hpp, which includes the module in order:
// include that (or view.hpp) rather than this file.
#pragma once

#include <concepts>

#include "quon/config.hpp"
#include "quon/core/fmt/traits.hpp"
#include "quon/core/option.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/str/pattern/forward.hpp"
#include "quon/core/str/pattern/utf8.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::pattern {

// Byte indexes [start, end) of a match or of a run of text that cannot match.
struct Span {
  usize start;
  usize end;
  constexpr bool operator==(const Span&) const = default;
};

// One step of a search: a match, a rejected run, or the end.
struct SearchStep {
  enum class Kind : u8 { Match, Reject, Done };

  static constexpr SearchStep match(usize start, usize end) { return {Kind::Match, start, end}; }
  static constexpr SearchStep reject(usize start, usize end) { return {Kind::Reject, start, end}; }
  static constexpr SearchStep done() { return {Kind::Done, 0, 0}; }

  constexpr bool operator==(const SearchStep&) const = default;

  Kind kind;
  usize start;  // 0 for `Done`
  usize end;
};

// The span of the next step of `kind` that `step()` yields, or `None` once it
// yields `Done`: how searchers find a match or a reject by stepping.
template <class Step>
Option<Span> next_of_kind(SearchStep::Kind kind, Step step) {
  for (;;) {
    SearchStep s = step();
    if (s.kind == kind) return Some(Span{s.start, s.end});
    if (s.kind == SearchStep::Kind::Done) return None;
  }
}

// Walks the haystack from the front. Matches found by `next_match` do not
// overlap; `next_reject` skips matches.
template <class S>
concept Searcher = requires(S& s, const S& c) {
  { c.haystack() } -> ::std::same_as<Str>;
  { s.next() } -> ::std::same_as<SearchStep>;
  { s.next_match() } -> ::std::same_as<Option<Span>>;
  { s.next_reject() } -> ::std::same_as<Option<Span>>;
  { S::DOUBLE_ENDED } -> ::std::convertible_to<bool>;
};

// Also walks from the back. When `S::DOUBLE_ENDED`, both ends may be used on
// one searcher and meet without overlapping.
template <class S>
concept ReverseSearcher = Searcher<S> && requires(S& s) {
  { s.next_back() } -> ::std::same_as<SearchStep>;
  { s.next_match_back() } -> ::std::same_as<Option<Span>>;
  { s.next_reject_back() } -> ::std::same_as<Option<Span>>;
};

// The pattern trait. A specialisation `Pattern<P>` provides
//
//     using Searcher = ...;                                   // a ReverseSearcher
//     static Searcher into_searcher(const P&, Str haystack);
//     static bool is_contained_in(const P&, Str haystack);
//     static bool is_prefix_of(const P&, Str haystack);
//     static bool is_suffix_of(const P&, Str haystack);
//     static Option<Str> strip_prefix_of(const P&, Str haystack);
//     static Option<Str> strip_suffix_of(const P&, Str haystack);
//
// `ByStepping` gives the last five from the searcher alone.
template <class P, ReverseSearcher S>
struct ByStepping {
  using Searcher = S;

  static bool is_contained_in(const P& pat, Str haystack) {
    return PatternOf<P>::into_searcher(pat, haystack).next_match().is_some();
  }
  static bool is_prefix_of(const P& pat, Str haystack) {
    SearchStep step = PatternOf<P>::into_searcher(pat, haystack).next();
    return step.kind == SearchStep::Kind::Match && step.start == 0;
  }
  static bool is_suffix_of(const P& pat, Str haystack) {
    SearchStep step = PatternOf<P>::into_searcher(pat, haystack).next_back();
    return step.kind == SearchStep::Kind::Match && step.end == haystack.len();
  }
  static Option<Str> strip_prefix_of(const P& pat, Str haystack) {
    SearchStep step = PatternOf<P>::into_searcher(pat, haystack).next();
    if (step.kind != SearchStep::Kind::Match || step.start != 0) return None;
    return Some(utf8::unchecked_slice(haystack, step.end, haystack.len()));
  }
  static Option<Str> strip_suffix_of(const P& pat, Str haystack) {
    SearchStep step = PatternOf<P>::into_searcher(pat, haystack).next_back();
    if (step.kind != SearchStep::Kind::Match || step.end != haystack.len()) return None;
    return Some(utf8::unchecked_slice(haystack, 0, step.start));
  }
};

}  // namespace quon::core::str::pattern

// "Match(0, 3)", "Reject(3, 4)", "Done".
template <>
struct quon::core::fmt::Debug<quon::core::str::pattern::SearchStep> {
  QUON_EXPORT static Result fmt(const str::pattern::SearchStep& step, Formatter& f);
};
