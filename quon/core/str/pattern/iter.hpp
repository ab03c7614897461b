// The iterators of the text operations: pieces between matches (`Split` and
// its relatives) and the matches themselves (`Matches`, `MatchIndices`).
//
//     for (Str piece : Str("a,b,,c").split(',')) use(piece);   // "a", "b", "", "c"
//     auto it = Str("a b").rsplit(' ');
//     Option<Str> last = it.next();                            // Some("b")
//
// Each has `next()`, giving `Some(item)` until it is used up, and works in a
// range-for. When the pattern is double-ended, `next_back()` walks from the
// other end, and the two ends meet without overlapping.
// Part of quon/core/str/pattern.hpp, which includes the module in order:
// include that (or view.hpp) rather than this file.
#pragma once

#include <utility>

#include "quon/core/iter.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/pattern/forward.hpp"
#include "quon/core/str/pattern/searcher.hpp"
#include "quon/core/str/pattern/utf8.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::pattern {

using core::iter::RangeFor;

// The pieces of a haystack between the matches of a pattern. The last piece
// (after the last match) is left out when it is empty and trailing empty
// pieces are not wanted.
template <class P>
class SplitInternal {
 public:
  using Searcher = typename PatternOf<P>::Searcher;

  SplitInternal(Searcher matcher, bool allow_trailing_empty)
      : matcher_(::std::move(matcher)),
        start_(0),
        end_(matcher_.haystack().len()),
        allow_trailing_empty_(allow_trailing_empty),
        finished_(false) {}

  Option<Str> next() {
    if (finished_) return None;
    Option<Span> m = matcher_.next_match();
    if (m.is_none()) return get_end();
    Str piece = slice(start_, m.unwrap_unchecked().start);
    start_ = m.unwrap_unchecked().end;
    return Some(piece);
  }

  // Pieces keep the match that ends them.
  Option<Str> next_inclusive() {
    if (finished_) return None;
    Option<Span> m = matcher_.next_match();
    if (m.is_none()) return get_end();
    Str piece = slice(start_, m.unwrap_unchecked().end);
    start_ = m.unwrap_unchecked().end;
    return Some(piece);
  }

  Option<Str> next_back() { return back(false); }
  Option<Str> next_back_inclusive() { return back(true); }

  // The rest of the haystack, once; empty only when trailing empties are allowed.
  Option<Str> get_end() {
    if (finished_) return None;
    finished_ = true;
    if (allow_trailing_empty_ || end_ > start_) return Some(slice(start_, end_));
    return None;
  }

  // The text not yet returned; `None` once finished.
  Option<Str> remainder() const {
    if (finished_) return None;
    return Some(slice(start_, end_));
  }

 private:
  Option<Str> back(bool inclusive) {
    if (finished_) return None;
    if (!allow_trailing_empty_) {
      // The piece after the last match is dropped when empty: step over it once.
      allow_trailing_empty_ = true;
      Option<Str> last = back(inclusive);
      if (last.is_some() && !last.unwrap_unchecked().is_empty()) return last;
      if (finished_) return None;
    }
    Option<Span> m = matcher_.next_match_back();
    if (m.is_none()) {
      finished_ = true;
      return Some(slice(start_, end_));
    }
    usize cut = inclusive ? m.unwrap_unchecked().end : m.unwrap_unchecked().start;
    Str piece = slice(m.unwrap_unchecked().end, end_);
    end_ = cut;
    return Some(piece);
  }

  Str slice(usize begin, usize end) const {
    return utf8::unchecked_slice(matcher_.haystack(), begin, end);
  }

  Searcher matcher_;
  usize start_;
  usize end_;
  bool allow_trailing_empty_;
  bool finished_;
};

// `split`, `split_terminator`: pieces from the front.
template <class P>
class Split : public RangeFor<Split<P>, Str> {
 public:
  explicit Split(SplitInternal<P> inner) : inner_(::std::move(inner)) {}
  Option<Str> next() { return inner_.next(); }
  Option<Str> next_back()
    requires DoubleEndedPattern<P>
  {
    return inner_.next_back();
  }
  // What is left of the haystack, `None` once used up.
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  SplitInternal<P> inner_;
};

// `rsplit`, `rsplit_terminator`: pieces from the back.
template <class P>
class RSplit : public RangeFor<RSplit<P>, Str> {
 public:
  explicit RSplit(SplitInternal<P> inner) : inner_(::std::move(inner)) {}
  Option<Str> next() { return inner_.next_back(); }
  Option<Str> next_back()
    requires DoubleEndedPattern<P>
  {
    return inner_.next();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  SplitInternal<P> inner_;
};

// `split_inclusive`: each piece ends with its match; no empty last piece.
template <class P>
class SplitInclusive : public RangeFor<SplitInclusive<P>, Str> {
 public:
  explicit SplitInclusive(SplitInternal<P> inner) : inner_(::std::move(inner)) {}
  Option<Str> next() { return inner_.next_inclusive(); }
  Option<Str> next_back()
    requires DoubleEndedPattern<P>
  {
    return inner_.next_back_inclusive();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  SplitInternal<P> inner_;
};

// `splitn`: at most `count` pieces from the front, the last holding the rest.
template <class P>
class SplitN : public RangeFor<SplitN<P>, Str> {
 public:
  SplitN(SplitInternal<P> inner, usize count) : inner_(::std::move(inner)), count_(count) {}
  Option<Str> next() {
    if (count_ == 0) return None;
    if (--count_ == 0) return inner_.get_end();
    return inner_.next();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  SplitInternal<P> inner_;
  usize count_;
};

// `rsplitn`: at most `count` pieces from the back, the last holding the rest.
template <class P>
class RSplitN : public RangeFor<RSplitN<P>, Str> {
 public:
  RSplitN(SplitInternal<P> inner, usize count) : inner_(::std::move(inner)), count_(count) {}
  Option<Str> next() {
    if (count_ == 0) return None;
    if (--count_ == 0) return inner_.get_end();
    return inner_.next_back();
  }
  Option<Str> remainder() const { return inner_.remainder(); }

 private:
  SplitInternal<P> inner_;
  usize count_;
};

// A match and its byte index in the haystack.
struct MatchIndex {
  usize index;
  Str text;
  bool operator==(const MatchIndex&) const = default;
};

// The non-overlapping matches of a pattern, from either end.
template <class P>
class MatchesInternal {
 public:
  using Searcher = typename PatternOf<P>::Searcher;

  explicit MatchesInternal(Searcher matcher) : matcher_(::std::move(matcher)) {}
  Option<MatchIndex> next() { return found(matcher_.next_match()); }
  Option<MatchIndex> next_back() { return found(matcher_.next_match_back()); }
  Option<Str> next_text() { return text(matcher_.next_match()); }
  Option<Str> next_back_text() { return text(matcher_.next_match_back()); }

 private:
  Option<MatchIndex> found(Option<Span> m) const {
    if (m.is_none()) return None;
    Span at = m.unwrap_unchecked();
    return Some(MatchIndex{at.start, utf8::unchecked_slice(matcher_.haystack(), at.start, at.end)});
  }
  Option<Str> text(Option<Span> m) const {
    if (m.is_none()) return None;
    Span at = m.unwrap_unchecked();
    return Some(utf8::unchecked_slice(matcher_.haystack(), at.start, at.end));
  }

  Searcher matcher_;
};

// `matches`: the matched texts from the front.
template <class P>
class Matches : public RangeFor<Matches<P>, Str> {
 public:
  explicit Matches(MatchesInternal<P> inner) : inner_(::std::move(inner)) {}
  Option<Str> next() { return inner_.next_text(); }
  Option<Str> next_back()
    requires DoubleEndedPattern<P>
  {
    return inner_.next_back_text();
  }

 private:
  MatchesInternal<P> inner_;
};

// `rmatches`: the matched texts from the back.
template <class P>
class RMatches : public RangeFor<RMatches<P>, Str> {
 public:
  explicit RMatches(MatchesInternal<P> inner) : inner_(::std::move(inner)) {}
  Option<Str> next() { return inner_.next_back_text(); }
  Option<Str> next_back()
    requires DoubleEndedPattern<P>
  {
    return inner_.next_text();
  }

 private:
  MatchesInternal<P> inner_;
};

// `match_indices`: the matches with their indexes, from the front.
template <class P>
class MatchIndices : public RangeFor<MatchIndices<P>, MatchIndex> {
 public:
  explicit MatchIndices(MatchesInternal<P> inner) : inner_(::std::move(inner)) {}
  Option<MatchIndex> next() { return inner_.next(); }
  Option<MatchIndex> next_back()
    requires DoubleEndedPattern<P>
  {
    return inner_.next_back();
  }

 private:
  MatchesInternal<P> inner_;
};

// `rmatch_indices`: the matches with their indexes, from the back.
template <class P>
class RMatchIndices : public RangeFor<RMatchIndices<P>, MatchIndex> {
 public:
  explicit RMatchIndices(MatchesInternal<P> inner) : inner_(::std::move(inner)) {}
  Option<MatchIndex> next() { return inner_.next_back(); }
  Option<MatchIndex> next_back()
    requires DoubleEndedPattern<P>
  {
    return inner_.next();
  }

 private:
  MatchesInternal<P> inner_;
};

}  // namespace quon::core::str::pattern
