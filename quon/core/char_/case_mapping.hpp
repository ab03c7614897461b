// The characters of one character's case mapping, as an iterator.
//
//     for (Char c : Char(U'ß').to_uppercase()) use(c);        // 'S', 'S'
//     String s = format("{}"_f, Char(U'İ').to_lowercase());   // "i\u0307"
//
// Part of quon/core/char_.hpp.
#pragma once

#include "quon/core/char_/char.hpp"
#include "quon/core/char_/escape.hpp"
#include "quon/core/fmt/builders.hpp"
#include "quon/core/fmt/formatter.hpp"
#include "quon/core/iter.hpp"
#include "quon/core/option.hpp"
#include "quon/core/result.hpp"
#include "quon/core/unicode/unicode_data/conversions.hpp"

namespace quon::core::char_ {

// Up to three characters, taken from either end. Shown by Debug as the
// variant it stands for: `Three(a, b, c)`, `Two(a, b)`, `One(a)` or `Zero`.
class CaseMappingIter : public iter::RangeFor<CaseMappingIter, Char> {
 public:
  // `Three` if the third character is present (non-zero), else `Two` if the
  // second is, else `One`.
  explicit constexpr CaseMappingIter(unicode::unicode_data::conversions::Mapping m)
      : chars_{m.chars[0], m.chars[1], m.chars[2]},
        front_(0),
        back_(m.chars[2].to_u32()   ? 3
              : m.chars[1].to_u32() ? 2
                                    : 1) {}

  constexpr Option<Char> next() {
    if (front_ == back_) return None;
    return Some(chars_[front_++]);
  }
  constexpr Option<Char> next_back() {
    if (front_ == back_) return None;
    return Some(chars_[--back_]);
  }
  // The exact number of characters left: 3, 2, 1 or 0.
  constexpr usize len() const { return back_ - front_; }
  // The characters left, front to back.
  constexpr const Char* begin_ptr() const { return chars_ + front_; }

 private:
  Char chars_[3];
  u8 front_;
  u8 back_;
};

namespace detail {
// What `ToLowercase` and `ToUppercase` share: one mapping's characters, from
// either end. Debug shows `Self::NAME`.
template <class Self>
class CaseMappingFront : public iter::RangeFor<Self, Char> {
 public:
  explicit constexpr CaseMappingFront(CaseMappingIter inner) : inner_(inner) {}
  constexpr Option<Char> next() { return inner_.next(); }
  constexpr Option<Char> next_back() { return inner_.next_back(); }
  constexpr usize len() const { return inner_.len(); }
  constexpr const CaseMappingIter& inner() const { return inner_; }

 private:
  CaseMappingIter inner_;
};
}  // namespace detail

// `Char::to_lowercase`: the characters of the full lowercase mapping.
class ToLowercase : public detail::CaseMappingFront<ToLowercase> {
 public:
  static constexpr Str NAME = "ToLowercase";
  using CaseMappingFront::CaseMappingFront;
};

// `Char::to_uppercase`: the characters of the full uppercase mapping.
class ToUppercase : public detail::CaseMappingFront<ToUppercase> {
 public:
  static constexpr Str NAME = "ToUppercase";
  using CaseMappingFront::CaseMappingFront;
};

inline ToLowercase Char::to_lowercase() const {
  return ToLowercase(CaseMappingIter(unicode::unicode_data::conversions::to_lower(*this)));
}
inline ToUppercase Char::to_uppercase() const {
  return ToUppercase(CaseMappingIter(unicode::unicode_data::conversions::to_upper(*this)));
}

}  // namespace quon::core::char_

namespace quon::core::fmt {

template <>
struct Display<char_::CaseMappingIter> {
  static Result fmt(const char_::CaseMappingIter& it, Formatter& f) {
    const Char* c = it.begin_ptr();
    for (usize i = 0; i < it.len(); ++i) QUON_TRY(f.write_char(c[i]));
    return Ok();
  }
};
template <>
struct Debug<char_::CaseMappingIter> {
  static Result fmt(const char_::CaseMappingIter& it, Formatter& f) {
    constexpr Str NAMES[] = {"Zero", "One", "Two", "Three"};
    const Char* c = it.begin_ptr();
    DebugTuple t = f.debug_tuple(NAMES[it.len()]);
    for (usize i = 0; i < it.len(); ++i) t.field(c[i]);
    return t.finish();
  }
};

namespace detail {
// Display and Debug of a `CaseMappingFront`.
template <class T>
struct CaseMappingDisplay {
  static Result fmt(const T& it, Formatter& f) {
    return Display<char_::CaseMappingIter>::fmt(it.inner(), f);
  }
};
template <class T>
struct CaseMappingDebug {
  static Result fmt(const T& it, Formatter& f) {
    return f.debug_tuple(T::NAME).field(it.inner()).finish();
  }
};
}  // namespace detail

template <>
struct Display<char_::ToLowercase> : detail::CaseMappingDisplay<char_::ToLowercase> {};
template <>
struct Debug<char_::ToLowercase> : detail::CaseMappingDebug<char_::ToLowercase> {};
template <>
struct Display<char_::ToUppercase> : detail::CaseMappingDisplay<char_::ToUppercase> {};
template <>
struct Debug<char_::ToUppercase> : detail::CaseMappingDebug<char_::ToUppercase> {};

}  // namespace quon::core::fmt
