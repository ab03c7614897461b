// `Str`: a borrowed view of UTF-8 text (a pointer and a byte length).
//
//     Str greeting = "héllo";             // literals are checked when compiled
//     Str tail = greeting.slice_from(3);  // "llo"; panics off a char boundary
//
// A `Str` is always valid UTF-8: literals are validated at compile time and
// bytes from elsewhere go through `core::str::from_utf8`.
#pragma once

#include <compare>
#include <type_traits>

#include "quon/config.hpp"
#include "quon/core/primitive.hpp"
#include "quon/core/panic/location.hpp"
#include "quon/core/str/pattern/forward.hpp"
#include "quon/core/str/validations.hpp"

namespace quon::core::slice {
template <class T>
class Slice;
}

namespace quon::alloc::string {
class String;
}

namespace quon::core::str {

class Str;
class SplitWhitespace;
namespace iter {
class Chars;
class CharIndices;
}  // namespace iter

// Raises the slicing panic for `text[begin, end)` at `loc`: an index beyond the
// length, begin > end, or an index inside a character.
[[noreturn]] QUON_EXPORT void slice_error_fail(Str text, usize begin, usize end, Location loc);
// Not constexpr: slicing badly while compiling stops at a call to this name.
inline void failed_to_slice_string() {}

namespace traits {
// Panics with "attempted to index str up to maximum usize".
[[noreturn]] QUON_EXPORT void str_index_overflow_fail(Location loc);
}  // namespace traits

// True when `bytes[0, len)` is well-formed UTF-8; usable in constant expressions.
constexpr bool is_valid_utf8(const char* bytes, usize len) {
  using namespace validations;
  auto at = [&](usize k) { return static_cast<u8>(bytes[k]); };
  usize i = 0;
  while (i < len) {
    u8 lead = at(i);
    usize width = utf8_char_width(lead);
    if (width == 0 || i + width > len) return false;
    if (width == 3 && !is_valid_second_of_three(lead, at(i + 1))) return false;
    if (width == 4 && !is_valid_second_of_four(lead, at(i + 1))) return false;
    for (usize k = width == 2 ? 1 : 2; k < width; ++k)
      if (!is_continuation_byte(at(i + k))) return false;
    i += width;
  }
  return true;
}

class Str {
 public:
  constexpr Str() : ptr_(""), len_(0) {}

  // A string literal; invalid UTF-8 or an embedded NUL does not compile.
  template <usize N>
  consteval Str(const char (&literal)[N]) : ptr_(literal), len_(N - 1) {
    if (literal[N - 1] != '\0' || !is_valid_utf8(literal, N - 1)) invalid_literal();
  }

  // Safety: `bytes[0, len)` must be valid UTF-8 and outlive the view.
  static Str from_utf8_unchecked(const u8* bytes, usize len) {
    return Str(reinterpret_cast<const char*>(bytes), len);
  }
  static constexpr Str from_utf8_unchecked(const char* bytes, usize len) { return Str(bytes, len); }

  const u8* as_ptr() const { return reinterpret_cast<const u8*>(ptr_); }
  // The bytes as `char`, for C interfaces; not NUL-terminated.
  constexpr const char* as_chars() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }
  constexpr u8 byte(usize index) const { return static_cast<u8>(ptr_[index]); }
  slice::Slice<const u8> as_bytes() const;

  // The characters front to back (`next_back` from the end), and the same
  // with their byte offsets. Defined in "quon/core/str/iter.hpp".
  iter::Chars chars() const;
  iter::CharIndices char_indices() const;

  // True at 0, at `len()`, and before any byte that starts a character.
  constexpr bool is_char_boundary(usize index) const {
    if (index == 0) return true;
    if (index < len_) return static_cast<i8>(ptr_[index]) >= -0x40;
    return index == len_;
  }

  // Bytes [begin, end). Panics: an index beyond the length, begin > end, or an
  // index that is not a char boundary.
  constexpr Str slice(usize begin, usize end, Location loc = {}) const {
    if (!(begin <= end && is_char_boundary(begin) && is_char_boundary(end))) {
      if (::std::is_constant_evaluated()) failed_to_slice_string();
      slice_error_fail(*this, begin, end, loc);
    }
    return Str(ptr_ + begin, end - begin);
  }
  // Bytes [begin, end]. Panics: `end` is the largest usize, or as `slice`.
  constexpr Str slice_inclusive(usize begin, usize end, Location loc = {}) const {
    if (end == static_cast<usize>(-1)) traits::str_index_overflow_fail(loc);
    return slice(begin, end + 1, loc);
  }
  constexpr Str slice_from(usize begin, Location loc = {}) const { return slice(begin, len_, loc); }
  constexpr Str slice_to(usize end, Location loc = {}) const { return slice(0, end, loc); }

  constexpr bool operator==(const Str& other) const {
    return len_ == other.len_ && __builtin_memcmp(ptr_, other.ptr_, len_) == 0;
  }
  // Byte-wise order, which is code point order for UTF-8.
  constexpr ::std::strong_ordering operator<=>(const Str& other) const {
    int c = __builtin_memcmp(ptr_, other.ptr_, len_ < other.len_ ? len_ : other.len_);
    return c != 0 ? c <=> 0 : len_ <=> other.len_;
  }

  // Searching
  //
  // A pattern is a `Str`, a `Char`, a set of characters (`Slice<const Char>`,
  // or an array of `Char`, which is copied) or a predicate `bool(Char)`. The
  // literals "ab", ',' and U'é' are checked when compiled. Indexes are byte
  // indexes, and matches never overlap. See quon/core/str/pattern.hpp.

  // True when the pattern matches somewhere; the empty text matches everywhere.
  bool contains(Str pat) const;
  bool contains(Char pat) const;
  template <pattern::IsPattern P>
  bool contains(const P& pat) const;
  // True when a match starts the text (ends it).
  bool starts_with(Str pat) const;
  bool starts_with(Char pat) const;
  template <pattern::IsPattern P>
  bool starts_with(const P& pat) const;
  bool ends_with(Str pat) const;
  bool ends_with(Char pat) const;
  template <pattern::IsPattern P>
  bool ends_with(const P& pat) const;
  // The index of the first match (of the last), or `None`.
  Option<usize> find(Str pat) const;
  Option<usize> find(Char pat) const;
  template <pattern::IsPattern P>
  Option<usize> find(const P& pat) const;
  Option<usize> rfind(Str pat) const;
  Option<usize> rfind(Char pat) const;
  template <pattern::IsPattern P>
  Option<usize> rfind(const P& pat) const;
  // The pieces between the matches, from the front (from the back). "a,b," by
  // ',' gives "a", "b", ""; the empty text gives one empty piece.
  pattern::Split<Str> split(Str pat) const;
  pattern::Split<Char> split(Char pat) const;
  template <pattern::IsPattern P>
  pattern::Split<P> split(const P& pat) const;
  pattern::RSplit<Str> rsplit(Str pat) const;
  pattern::RSplit<Char> rsplit(Char pat) const;
  template <pattern::IsPattern P>
  pattern::RSplit<P> rsplit(const P& pat) const;
  // As `split` (`rsplit`), without an empty piece after a final match: "a,b,"
  // gives "a", "b".
  pattern::Split<Str> split_terminator(Str pat) const;
  pattern::Split<Char> split_terminator(Char pat) const;
  template <pattern::IsPattern P>
  pattern::Split<P> split_terminator(const P& pat) const;
  pattern::RSplit<Str> rsplit_terminator(Str pat) const;
  pattern::RSplit<Char> rsplit_terminator(Char pat) const;
  template <pattern::IsPattern P>
  pattern::RSplit<P> rsplit_terminator(const P& pat) const;
  // As `split_terminator`, each piece keeping the match that ends it: "a\nb"
  // gives "a\n", "b".
  pattern::SplitInclusive<Str> split_inclusive(Str pat) const;
  pattern::SplitInclusive<Char> split_inclusive(Char pat) const;
  template <pattern::IsPattern P>
  pattern::SplitInclusive<P> split_inclusive(const P& pat) const;
  // At most `n` pieces from the front (from the back); the last holds the rest.
  pattern::SplitN<Str> splitn(usize n, Str pat) const;
  pattern::SplitN<Char> splitn(usize n, Char pat) const;
  template <pattern::IsPattern P>
  pattern::SplitN<P> splitn(usize n, const P& pat) const;
  pattern::RSplitN<Str> rsplitn(usize n, Str pat) const;
  pattern::RSplitN<Char> rsplitn(usize n, Char pat) const;
  template <pattern::IsPattern P>
  pattern::RSplitN<P> rsplitn(usize n, const P& pat) const;
  // The text before and after the first match (the last), or `None`.
  Option<::std::pair<Str, Str>> split_once(Str pat) const;
  Option<::std::pair<Str, Str>> split_once(Char pat) const;
  template <pattern::IsPattern P>
  Option<::std::pair<Str, Str>> split_once(const P& pat) const;
  Option<::std::pair<Str, Str>> rsplit_once(Str pat) const;
  Option<::std::pair<Str, Str>> rsplit_once(Char pat) const;
  template <pattern::IsPattern P>
  Option<::std::pair<Str, Str>> rsplit_once(const P& pat) const;
  // The matched texts, from the front (from the back).
  pattern::Matches<Str> matches(Str pat) const;
  pattern::Matches<Char> matches(Char pat) const;
  template <pattern::IsPattern P>
  pattern::Matches<P> matches(const P& pat) const;
  pattern::RMatches<Str> rmatches(Str pat) const;
  pattern::RMatches<Char> rmatches(Char pat) const;
  template <pattern::IsPattern P>
  pattern::RMatches<P> rmatches(const P& pat) const;
  // The matches with their indexes, from the front (from the back).
  pattern::MatchIndices<Str> match_indices(Str pat) const;
  pattern::MatchIndices<Char> match_indices(Char pat) const;
  template <pattern::IsPattern P>
  pattern::MatchIndices<P> match_indices(const P& pat) const;
  pattern::RMatchIndices<Str> rmatch_indices(Str pat) const;
  pattern::RMatchIndices<Char> rmatch_indices(Char pat) const;
  template <pattern::IsPattern P>
  pattern::RMatchIndices<P> rmatch_indices(const P& pat) const;
  // The text without the matches repeated at its start (its end; both ends,
  // for a pattern that is double-ended: not a `Str`).
  Str trim_start_matches(Str pat) const;
  Str trim_start_matches(Char pat) const;
  template <pattern::IsPattern P>
  Str trim_start_matches(const P& pat) const;
  Str trim_end_matches(Str pat) const;
  Str trim_end_matches(Char pat) const;
  template <pattern::IsPattern P>
  Str trim_end_matches(const P& pat) const;
  Str trim_matches(Char pat) const;
  template <pattern::DoubleEndedPattern P>
  Str trim_matches(const P& pat) const;
  // The text after one match at its start (before one at its end), or `None`.
  Option<Str> strip_prefix(Str pat) const;
  Option<Str> strip_prefix(Char pat) const;
  template <pattern::IsPattern P>
  Option<Str> strip_prefix(const P& pat) const;
  Option<Str> strip_suffix(Str pat) const;
  Option<Str> strip_suffix(Char pat) const;
  template <pattern::IsPattern P>
  Option<Str> strip_suffix(const P& pat) const;

  // White space (the Unicode property, U+3000 and U+0085 included)
  //
  // The text without white space at both ends (at its start, at its end).
  // Defined in "quon/core/str/whitespace.hpp".
  Str trim() const;
  Str trim_start() const;
  Str trim_end() const;
  // The non-empty pieces between runs of white space: " a  b\n" gives "a", "b".
  SplitWhitespace split_whitespace() const;

  // Case conversion
  //
  // The text with every character's full case mapping (one to three
  // characters), in a new `String` allocated once with the text's length as
  // capacity, growing only when mappings lengthen the text. Lowercasing maps
  // capital sigma to final sigma (U+03C2) where it ends a word. Needs
  // "quon/alloc/string.hpp" for the result.
  QUON_EXPORT ::quon::alloc::string::String to_lowercase() const;
  QUON_EXPORT ::quon::alloc::string::String to_uppercase() const;

 private:
  constexpr Str(const char* bytes, usize len) : ptr_(bytes), len_(len) {}
  // Not constexpr: reaching it while compiling is the error for a bad literal.
  static void invalid_literal();

  const char* ptr_;
  usize len_;
};

}  // namespace quon::core::str

namespace quon {
using core::str::Str;
}

namespace quon::core::panic::location {
constexpr str::Str Location::file() const {
  return str::Str::from_utf8_unchecked(file_, file_len_);
}
}  // namespace quon::core::panic::location

// `Str::as_bytes` returns a byte span, which itself reports locations.
#include "quon/core/slice/slice.hpp"

namespace quon::core::str {
inline slice::Slice<const u8> Str::as_bytes() const {
  return slice::Slice<const u8>::from_raw_parts(as_ptr(), len_);
}
}  // namespace quon::core::str

// The searching members return options: their definitions follow both.
#include "quon/core/option.hpp"
#include "quon/core/str/pattern.hpp"
#include "quon/core/str/whitespace.hpp"
