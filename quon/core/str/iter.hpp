// Iterating over the characters of a text.
//
//     Str text = "héllo";
//     for (Char c : text.chars()) use(c);
//     for (auto [offset, c] : text.char_indices()) use(offset, c);
//     Option<Char> last = text.chars().next_back();
#pragma once

#include "quon/core/char_/char.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/count.hpp"
#include "quon/core/str/validations.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::iter {

// The characters of a text; both ends can be taken.
class Chars {
 public:
  explicit Chars(Str text) : front_(text.as_ptr()), back_(text.as_ptr() + text.len()) {}

  // The next character, or `None` at the end.
  Option<Char> next() {
    if (front_ == back_) return None;
    return Some(Char::from_u32_unchecked(validations::next_code_point(front_)));
  }
  // The last character not yet taken, or `None`.
  Option<Char> next_back() {
    if (front_ == back_) return None;
    return Some(Char::from_u32_unchecked(validations::next_code_point_reverse(back_)));
  }
  // What is left, as text.
  Str as_str() const {
    return Str::from_utf8_unchecked(front_, static_cast<usize>(back_ - front_));
  }
  // The number of characters left.
  usize count() const { return count::count_chars(as_str()); }

  // Range-for support.
  struct End {};
  class Iterator {
   public:
    Iterator(const u8* at, const u8* end) : at_(at), end_(end) {}
    Char operator*() const {
      const u8* p = at_;
      return Char::from_u32_unchecked(validations::next_code_point(p));
    }
    Iterator& operator++() {
      at_ += validations::utf8_char_width(*at_);
      return *this;
    }
    bool operator==(End) const { return at_ == end_; }
    const u8* position() const { return at_; }

   private:
    const u8* at_;
    const u8* end_;
  };
  Iterator begin() const { return Iterator(front_, back_); }
  End end() const { return {}; }

 private:
  const u8* front_;
  const u8* back_;
};

// The characters of a text with the byte offset at which each starts.
class CharIndices {
 public:
  struct Item {
    usize offset;
    Char c;
    bool operator==(const Item&) const = default;
  };

  explicit CharIndices(Str text) : start_(text.as_ptr()), chars_(text) {}

  Option<Item> next() {
    usize at = offset();
    Option<Char> c = chars_.next();
    if (c.is_none()) return None;
    return Some(Item{at, c.unwrap_unchecked()});
  }
  Option<Item> next_back() {
    Option<Char> c = chars_.next_back();
    if (c.is_none()) return None;
    return Some(Item{offset() + chars_.as_str().len(), c.unwrap_unchecked()});
  }
  // The offset of the next character (the length of the text at the end).
  usize offset() const { return static_cast<usize>(chars_.as_str().as_ptr() - start_); }
  Str as_str() const { return chars_.as_str(); }

  struct End {};
  class Iterator {
   public:
    Iterator(const u8* start, Chars::Iterator at) : start_(start), at_(at) {}
    Item operator*() const { return {static_cast<usize>(at_.position() - start_), *at_}; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(End) const { return at_ == Chars::End{}; }

   private:
    const u8* start_;
    Chars::Iterator at_;
  };
  Iterator begin() const { return Iterator(start_, chars_.begin()); }
  End end() const { return {}; }

 private:
  const u8* start_;
  Chars chars_;
};

}  // namespace quon::core::str::iter

namespace quon::core::str {
inline iter::Chars Str::chars() const { return iter::Chars(*this); }
inline iter::CharIndices Str::char_indices() const { return iter::CharIndices(*this); }
}  // namespace quon::core::str
