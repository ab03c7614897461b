// Searching for one character.
//
//     Str text = "café é";
//     CharSearcher s(text, U'é');
//     Option<Span> m = s.next_match();   // where the next 'é' is: Some(Span{3, 5})
//
// The searcher looks for the last byte of the character's UTF-8 encoding with
// `memchr` (or `memrchr` backwards) and then checks the bytes before it, so
// runs of other text are skipped 16 or 32 bytes at a time.
// Part of quon/core/str/pattern.hpp, which includes the module in order:
// include that (or view.hpp) rather than this file.
#pragma once

#include "quon/config.hpp"
#include "quon/core/arch/byte_mask.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/option.hpp"
#include "quon/core/str/pattern/searcher.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str::pattern {

class CharSearcher {
 public:
  static constexpr bool DOUBLE_ENDED = true;

  CharSearcher(Str haystack, Char needle)
      : haystack_(haystack),
        finger_(0),
        finger_back_(haystack.len()),
        needle_(needle),
        utf8_size_(static_cast<u8>(needle.encode_utf8_raw(utf8_encoded_))) {}

  Str haystack() const { return haystack_; }

  // The character at the front: a match or a one-character reject.
  QUON_EXPORT SearchStep next();
  // An ASCII character in the next 16 bytes is found inline: `split` and
  // `find` on short pieces then make no call at all.
  Option<Span> next_match() {
    if (utf8_size_ == 1 && finger_ + 16 <= finger_back_) {
      u32 hits = arch::equal_mask16(haystack_.as_ptr() + finger_, utf8_encoded_[0]);
      if (hits != 0) {
        usize at = finger_ + static_cast<usize>(__builtin_ctz(hits));
        finger_ = at + 1;
        return Some(Span{at, at + 1});
      }
      finger_ += 16;
    }
    return next_match_by_memchr();
  }
  QUON_EXPORT Option<Span> next_reject();
  QUON_EXPORT SearchStep next_back();
  QUON_EXPORT Option<Span> next_match_back();
  QUON_EXPORT Option<Span> next_reject_back();

 private:
  QUON_EXPORT Option<Span> next_match_by_memchr();

  Str haystack_;
  usize finger_;       // where the forward search resumes
  usize finger_back_;  // where the backward search resumes (exclusive)
  Char needle_;
  u8 utf8_encoded_[4];
  u8 utf8_size_;
};

template <>
struct Pattern<Char> {
  using Searcher = CharSearcher;

  static CharSearcher into_searcher(Char c, Str haystack) { return CharSearcher(haystack, c); }
  QUON_EXPORT static bool is_contained_in(Char c, Str haystack);
  static bool is_prefix_of(Char c, Str haystack) { return encoded_at(c, haystack, 0); }
  static bool is_suffix_of(Char c, Str haystack) {
    usize n = c.len_utf8();
    return haystack.len() >= n && encoded_at(c, haystack, haystack.len() - n);
  }
  static Option<Str> strip_prefix_of(Char c, Str haystack) {
    if (!is_prefix_of(c, haystack)) return None;
    return Some(utf8::unchecked_slice(haystack, c.len_utf8(), haystack.len()));
  }
  static Option<Str> strip_suffix_of(Char c, Str haystack) {
    if (!is_suffix_of(c, haystack)) return None;
    return Some(utf8::unchecked_slice(haystack, 0, haystack.len() - c.len_utf8()));
  }

 private:
  // True when the encoding of `c` is at `at` in `haystack`.
  static bool encoded_at(Char c, Str haystack, usize at) {
    u8 buf[4];
    usize n = c.encode_utf8_raw(buf);
    return haystack.len() - at >= n && __builtin_memcmp(haystack.as_ptr() + at, buf, n) == 0;
  }
};

}  // namespace quon::core::str::pattern
