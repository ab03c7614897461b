// Patterns that match one character out of several: a set of characters or a
// predicate.
//
//     Str text = "a;b,c 01";
//     const Char separators[] = {';', ','};
//     auto parts = text.split(Slice<const Char>(separators));   // any of them
//     Char digits[] = {'0', '1'};
//     Option<usize> at = text.find(digits);                      // arrays are copied
//     Str rest = text.trim_start_matches([](Char c) { return c == U' ' || c == U'\t'; });
//
// The searcher steps one character at a time from either end.
// Part of quon/core/str/pattern.hpp, which includes the module in order:
// include that (or view.hpp) rather than this file.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/core/char_/char.hpp"
#include "quon/core/option.hpp"
#include "quon/core/slice/slice.hpp"
#include "quon/core/str/pattern/searcher.hpp"
#include "quon/core/str/pattern/utf8.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::pattern {

// Walks characters, matching those for which `Eq` (a `bool(Char)`) holds.
template <class Eq>
class MultiCharEqSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = true;

  MultiCharEqSearcher(Eq char_eq, Str haystack)
      : char_eq_(::std::move(char_eq)), haystack_(haystack), front_(0), back_(haystack.len()) {}

  Str haystack() const { return haystack_; }

  SearchStep next() {
    if (front_ == back_) return SearchStep::done();
    usize start = front_;
    utf8::Decoded d = utf8::char_at(haystack_, start);
    front_ += d.len;
    return step(d.c, start, front_);
  }
  SearchStep next_back() {
    if (front_ == back_) return SearchStep::done();
    usize end = back_;
    utf8::Decoded d = utf8::char_before(haystack_, end);
    back_ -= d.len;
    return step(d.c, back_, end);
  }
  Option<Span> next_match() {
    return next_of_kind(SearchStep::Kind::Match, [this] { return next(); });
  }
  Option<Span> next_reject() {
    return next_of_kind(SearchStep::Kind::Reject, [this] { return next(); });
  }
  Option<Span> next_match_back() {
    return next_of_kind(SearchStep::Kind::Match, [this] { return next_back(); });
  }
  Option<Span> next_reject_back() {
    return next_of_kind(SearchStep::Kind::Reject, [this] { return next_back(); });
  }

 private:
  SearchStep step(Char c, usize start, usize end) {
    return char_eq_(c) ? SearchStep::match(start, end) : SearchStep::reject(start, end);
  }

  Eq char_eq_;
  Str haystack_;
  usize front_;
  usize back_;
};

// Membership in a borrowed set of characters.
struct CharSliceEq {
  Slice<const Char> chars;
  bool operator()(Char c) const {
    for (Char x : chars)
      if (x == c) return true;
    return false;
  }
};

// Membership in a set of characters held by value.
template <usize N>
struct CharArrayEq {
  Char chars[N];
  bool operator()(Char c) const {
    for (Char x : chars)
      if (x == c) return true;
    return false;
  }
};

template <>
struct Pattern<Slice<const Char>>
    : ByStepping<Slice<const Char>, MultiCharEqSearcher<CharSliceEq>> {
  static MultiCharEqSearcher<CharSliceEq> into_searcher(Slice<const Char> set, Str haystack) {
    return {CharSliceEq{set}, haystack};
  }
};

template <>
struct Pattern<Slice<Char>> : ByStepping<Slice<Char>, MultiCharEqSearcher<CharSliceEq>> {
  static MultiCharEqSearcher<CharSliceEq> into_searcher(Slice<Char> set, Str haystack) {
    return {CharSliceEq{set}, haystack};
  }
};

template <usize N>
struct Pattern<Char[N]> : ByStepping<Char[N], MultiCharEqSearcher<CharArrayEq<N>>> {
  static MultiCharEqSearcher<CharArrayEq<N>> into_searcher(const Char (&set)[N], Str haystack) {
    CharArrayEq<N> eq;
    for (usize i = 0; i < N; ++i) eq.chars[i] = set[i];
    return {eq, haystack};
  }
};

// Any callable `bool(Char)`: a lambda, a function or a function object. The
// searcher keeps its own copy.
template <class F>
  requires(::std::is_invocable_r_v<bool, F&, Char>)
struct Pattern<F> : ByStepping<F, MultiCharEqSearcher<::std::decay_t<F>>> {
  static MultiCharEqSearcher<::std::decay_t<F>> into_searcher(const F& predicate, Str haystack) {
    return {predicate, haystack};
  }
};

}  // namespace quon::core::str::pattern
