// `StrMut`: a mutable view of UTF-8 text, as `from_utf8_mut` returns.
//
//     u8 buf[] = {'a', 'b'};
//     StrMut s = core::str::from_utf8_mut(Slice<u8>(buf)).unwrap();
//     s.make_ascii_uppercase();          // buf is now "AB"
//
// Only changes that keep the bytes valid UTF-8 are offered.
#pragma once

#include "quon/core/primitive.hpp"
#include "quon/core/str/view.hpp"

namespace quon::core::str {

class StrMut {
 public:
  // Safety: `bytes[0, len)` must be valid UTF-8 and outlive the view.
  static constexpr StrMut from_utf8_unchecked_mut(u8* bytes, usize len) {
    return StrMut(bytes, len);
  }

  Str as_str() const { return Str::from_utf8_unchecked(ptr_, len_); }
  operator Str() const { return as_str(); }
  // Safety: whatever is written must leave the bytes valid UTF-8.
  constexpr u8* as_mut_ptr() const { return ptr_; }
  constexpr usize len() const { return len_; }
  constexpr bool is_empty() const { return len_ == 0; }

  // Maps 'a'..'z' to 'A'..'Z' in place; other bytes are unchanged.
  constexpr void make_ascii_uppercase() const {
    for (usize i = 0; i < len_; ++i)
      if (ptr_[i] >= 'a' && ptr_[i] <= 'z') ptr_[i] -= 0x20;
  }
  // Maps 'A'..'Z' to 'a'..'z' in place; other bytes are unchanged.
  constexpr void make_ascii_lowercase() const {
    for (usize i = 0; i < len_; ++i)
      if (ptr_[i] >= 'A' && ptr_[i] <= 'Z') ptr_[i] += 0x20;
  }

 private:
  constexpr StrMut(u8* bytes, usize len) : ptr_(bytes), len_(len) {}

  u8* ptr_;
  usize len_;
};

}  // namespace quon::core::str

namespace quon {
using core::str::StrMut;
}
