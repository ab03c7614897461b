#include "quon/core/slice/memchr.hpp"
#include "quon/core/str/pattern.hpp"

namespace quon::core::str::pattern {

static_assert(ReverseSearcher<CharSearcher>);

namespace {

// `a[0, n) == b[0, n)` for the 1 to 4 bytes of an encoding, without a call.
QUON_INLINE bool same_encoding(const u8* a, const u8* b, usize n) {
  for (usize i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

SearchStep CharSearcher::next() {
  if (finger_ >= finger_back_) return SearchStep::done();
  usize start = finger_;
  utf8::Decoded d = utf8::char_at(haystack_, start);
  finger_ += d.len;
  return d.c == needle_ ? SearchStep::match(start, finger_) : SearchStep::reject(start, finger_);
}

// `finger_` may rest inside a character between rounds (memchr found a byte of
// another character); it is on a boundary whenever this returns.
Option<Span> CharSearcher::next_match_by_memchr() {
  const u8* bytes = haystack_.as_ptr();
  u8 last_byte = utf8_encoded_[utf8_size_ - 1];
  while (finger_ < finger_back_) {
    Slice<const u8> window =
        Slice<const u8>::from_raw_parts(bytes + finger_, finger_back_ - finger_);
    Option<usize> index = slice::memchr::memchr(last_byte, window);
    if (index.is_none()) {
      finger_ = finger_back_;
      return None;
    }
    finger_ += index.unwrap_unchecked() + 1;
    if (finger_ >= utf8_size_ &&
        same_encoding(bytes + finger_ - utf8_size_, utf8_encoded_, utf8_size_))
      return Some(Span{finger_ - utf8_size_, finger_});
  }
  return None;
}

Option<Span> CharSearcher::next_reject() {
  return next_of_kind(SearchStep::Kind::Reject, [this] { return next(); });
}

SearchStep CharSearcher::next_back() {
  if (finger_ >= finger_back_) return SearchStep::done();
  usize end = finger_back_;
  utf8::Decoded d = utf8::char_before(haystack_, end);
  finger_back_ -= d.len;
  return d.c == needle_ ? SearchStep::match(finger_back_, end)
                        : SearchStep::reject(finger_back_, end);
}

// The byte found backwards is the last one of its character, so a failed check
// moves `finger_back_` onto it: the bytes before may still end a match.
Option<Span> CharSearcher::next_match_back() {
  const u8* bytes = haystack_.as_ptr();
  u8 last_byte = utf8_encoded_[utf8_size_ - 1];
  while (finger_ < finger_back_) {
    Slice<const u8> window =
        Slice<const u8>::from_raw_parts(bytes + finger_, finger_back_ - finger_);
    Option<usize> index = slice::memchr::memrchr(last_byte, window);
    if (index.is_none()) {
      finger_back_ = finger_;
      return None;
    }
    usize found = finger_ + index.unwrap_unchecked();
    usize shift = utf8_size_ - 1;
    if (found - finger_ >= shift &&
        same_encoding(bytes + found - shift, utf8_encoded_, utf8_size_)) {
      finger_back_ = found - shift;
      return Some(Span{finger_back_, finger_back_ + utf8_size_});
    }
    finger_back_ = found;
  }
  return None;
}

Option<Span> CharSearcher::next_reject_back() {
  return next_of_kind(SearchStep::Kind::Reject, [this] { return next_back(); });
}

bool Pattern<Char>::is_contained_in(Char c, Str haystack) {
  if (c.is_ascii())
    return slice::memchr::memchr(static_cast<u8>(c.to_u32()), haystack.as_bytes()).is_some();
  u8 buf[4];
  return Pattern<Str>::is_contained_in(Str::from_utf8_unchecked(buf, c.encode_utf8_raw(buf)),
                                       haystack);
}

}  // namespace quon::core::str::pattern
