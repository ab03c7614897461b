// Trimming and splitting text at white space.
//
//     Str key = Str("  key = value \n").trim();   // "key = value"
//     for (Str word : Str("a  b\tc").split_whitespace()) use(word);
//
// Part of quon/core/str/view.hpp, which includes it.
#pragma once

#include "quon/core/char_/char.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/validations.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str {

namespace whitespace {

// Past the characters from `p` on (before `end`) whose white-space test is
// `space`: the start of the first one that differs, or `end`.
inline const u8* forward_while(const u8* p, const u8* end, bool space) {
  while (p != end) {
    const u8* next = p;
    if (Char::from_u32_unchecked(validations::next_code_point(next)).is_whitespace() != space)
      break;
    p = next;
  }
  return p;
}

// Back over the characters before `end` (after `begin`) whose white-space
// test is `space`: the end of the last one that differs, or `begin`.
inline const u8* backward_while(const u8* begin, const u8* end, bool space) {
  while (end != begin) {
    const u8* prev = end;
    if (Char::from_u32_unchecked(validations::next_code_point_reverse(prev)).is_whitespace() !=
        space)
      break;
    end = prev;
  }
  return end;
}

inline Str between(const u8* begin, const u8* end) {
  return Str::from_utf8_unchecked(begin, static_cast<usize>(end - begin));
}

}  // namespace whitespace

// `Str::split_whitespace`: the words of a text, from either end.
class SplitWhitespace : public core::iter::RangeFor<SplitWhitespace, Str> {
 public:
  explicit SplitWhitespace(Str text) : front_(text.as_ptr()), back_(text.as_ptr() + text.len()) {}

  Option<Str> next() {
    front_ = whitespace::forward_while(front_, back_, true);
    if (front_ == back_) return None;
    const u8* word = front_;
    front_ = whitespace::forward_while(front_, back_, false);
    return Some(whitespace::between(word, front_));
  }
  Option<Str> next_back() {
    back_ = whitespace::backward_while(front_, back_, true);
    if (front_ == back_) return None;
    const u8* word_end = back_;
    back_ = whitespace::backward_while(front_, back_, false);
    return Some(whitespace::between(back_, word_end));
  }
  // What is left of the text, leading white space included.
  Str remainder() const { return whitespace::between(front_, back_); }

 private:
  const u8* front_;
  const u8* back_;
};

inline Str Str::trim_start() const {
  const u8* end = as_ptr() + len_;
  return whitespace::between(whitespace::forward_while(as_ptr(), end, true), end);
}
inline Str Str::trim_end() const {
  return whitespace::between(as_ptr(), whitespace::backward_while(as_ptr(), as_ptr() + len_, true));
}
inline Str Str::trim() const { return trim_start().trim_end(); }
inline SplitWhitespace Str::split_whitespace() const { return SplitWhitespace(*this); }

}  // namespace quon::core::str
