// What `Str` needs to declare its searching members before the pattern
// machinery is defined: the pattern trait, its concepts and the iterators.
// Part of quon/core/str/view.hpp, which includes it in order: include that
// rather than this file.
#pragma once

#include <type_traits>
#include <utility>

#include "quon/core/char_/char.hpp"

namespace quon::core::option {
template <class T>
class Option;
}
namespace quon {
using core::option::Option;
}

namespace quon::core::str::pattern {

// How a type searches a text. Specialised for `Str`, `Char`, sets of
// characters and predicates on `Char`; see pattern/searcher.hpp.
template <class P>
struct Pattern;

template <class P>
using PatternOf = Pattern<::std::remove_cv_t<P>>;

// A type that can be searched for.
template <class P>
concept IsPattern = requires { typename PatternOf<P>::Searcher; };

// A pattern whose matches are the same whichever end the search starts from,
// so that one search may advance from both ends at once.
template <class P>
concept DoubleEndedPattern = IsPattern<P> && PatternOf<P>::Searcher::DOUBLE_ENDED;

template <class P>
class Split;
template <class P>
class RSplit;
template <class P>
class SplitN;
template <class P>
class RSplitN;
template <class P>
class SplitInclusive;
template <class P>
class Matches;
template <class P>
class RMatches;
template <class P>
class MatchIndices;
template <class P>
class RMatchIndices;

}  // namespace quon::core::str::pattern
