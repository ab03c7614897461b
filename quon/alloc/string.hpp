// `String`: growable UTF-8 text on the heap.
//
//     String s = String::from("héllo");
//     s.push_str(", world");
//     s.push(U'!');
//     Str view = s.as_str();
//     String t = alloc::fmt::format("{}-{}"_f, 1, 2);   // see alloc/fmt.hpp
//
// A `String` always holds valid UTF-8. Like `Vec`, it moves and does not
// copy; `clone()` copies with exactly its length as capacity.
#pragma once

#include "quon/alloc/vec.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/str/converts.hpp"
#include "quon/core/str/view.hpp"

namespace quon::alloc::string {

class String;

// Bytes that were not UTF-8, handed back with the error.
class FromUtf8Error {
 public:
  FromUtf8Error(Vec<u8> bytes, core::str::Utf8Error error) : bytes_(::std::move(bytes)), error_(error) {}
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_bytes() && { return ::std::move(bytes_); }
  const core::str::Utf8Error& utf8_error() const { return error_; }

 private:
  Vec<u8> bytes_;
  core::str::Utf8Error error_;
};

class String {
 public:
  String() = default;
  static String with_capacity(usize cap) { return String(Vec<u8>::with_capacity(cap)); }
  // A copy of `text` with exactly its length as capacity.
  static String from(Str text) {
    return String(Vec<u8>::from_slice(text.as_bytes()));
  }
  // The bytes as text if they are UTF-8; otherwise the bytes and the error.
  static Result<String, FromUtf8Error> from_utf8(Vec<u8> bytes) {
    auto checked = core::str::from_utf8(bytes.as_slice());
    if (checked.is_err()) return Err(FromUtf8Error(::std::move(bytes), checked.unwrap_err_unchecked()));
    return Ok(String(::std::move(bytes)));
  }
  // Safety: `bytes` must be valid UTF-8.
  static String from_utf8_unchecked(Vec<u8> bytes) { return String(::std::move(bytes)); }

  String(String&&) = default;
  String& operator=(String&&) = default;
  String clone() const { return from(as_str()); }
  // Makes this equal to `source`, reusing the buffer when it is large enough.
  void clone_from(const String& source) {
    vec_.clear();
    push_str(source.as_str());
  }

  usize len() const { return vec_.len(); }
  usize capacity() const { return vec_.capacity(); }
  bool is_empty() const { return vec_.is_empty(); }
  Str as_str() const { return Str::from_utf8_unchecked(vec_.as_ptr(), vec_.len()); }
  operator Str() const { return as_str(); }
  Slice<const u8> as_bytes() const { return vec_.as_slice(); }
  const Vec<u8>& as_vec() const { return vec_; }
  // Safety: the bytes must stay valid UTF-8.
  Vec<u8>& as_mut_vec() { return vec_; }
  Vec<u8> into_bytes() && { return ::std::move(vec_); }

  QUON_INLINE void push_str(Str text) {
    vec_.reserve(text.len());
    __builtin_memcpy(vec_.end_ptr(), text.as_ptr(), text.len());
    vec_.set_len(vec_.len() + text.len());
  }
  QUON_INLINE void push(Char c) {
    if (c.is_ascii()) {
      vec_.push(static_cast<u8>(c.to_u32()));
    } else {
      vec_.reserve(c.len_utf8());
      usize n = c.encode_utf8_raw(vec_.end_ptr());
      vec_.set_len(vec_.len() + n);
    }
  }
  // Removes the last character.
  Option<Char> pop();
  // Inserts at byte `index`. Panics: `index` is not a char boundary
  // ("assertion failed: self.is_char_boundary(idx)").
  void insert(usize index, Char c, Location loc = {});
  void insert_str(usize index, Str text, Location loc = {});
  // Drops everything from byte `new_len` on. Panics: not a char boundary
  // ("assertion failed: self.is_char_boundary(new_len)").
  void truncate(usize new_len, Location loc = {});
  void clear() { vec_.clear(); }

  void reserve(usize additional) { vec_.reserve(additional); }
  void reserve_exact(usize additional) { vec_.reserve_exact(additional); }
  Result<void, collections::TryReserveError> try_reserve(usize additional) {
    return vec_.try_reserve(additional);
  }
  Result<void, collections::TryReserveError> try_reserve_exact(usize additional) {
    return vec_.try_reserve_exact(additional);
  }
  void shrink_to_fit() { vec_.shrink_to_fit(); }

  // Gives up ownership: (pointer, length, capacity).
  Vec<u8>::RawParts into_raw_parts() && { return ::std::move(vec_).into_raw_parts(); }

  bool operator==(const String& other) const { return as_str() == other.as_str(); }
  bool operator==(Str other) const { return as_str() == other; }
  auto operator<=>(const String& other) const { return as_str() <=> other.as_str(); }

 private:
  explicit String(Vec<u8> bytes) : vec_(::std::move(bytes)) {}
  // Moves the tail from `index` up and copies `bytes` in; `index` is a boundary.
  void insert_bytes(usize index, Slice<const u8> bytes);

  Vec<u8> vec_;
};

inline Option<Char> String::pop() {
  Str s = as_str();
  if (s.is_empty()) return None;
  usize start = s.len() - 1;
  while (!s.is_char_boundary(start)) --start;
  u32 code = s.byte(start);
  usize width = s.len() - start;
  if (width > 1) {
    code &= width == 2 ? 0x1F : width == 3 ? 0x0F : 0x07;
    for (usize k = start + 1; k < s.len(); ++k) code = (code << 6) | (s.byte(k) & 0x3F);
  }
  vec_.set_len(start);
  return Some(Char::from_u32_unchecked(code));
}

inline void String::insert_bytes(usize index, Slice<const u8> bytes) {
  usize len = vec_.len();
  vec_.reserve(bytes.len());
  u8* p = vec_.as_ptr();
  __builtin_memmove(p + index + bytes.len(), p + index, len - index);
  __builtin_memcpy(p + index, bytes.as_ptr(), bytes.len());
  vec_.set_len(len + bytes.len());
}

inline void String::insert(usize index, Char c, Location loc) {
  if (!as_str().is_char_boundary(index))
    core::panicking::panic("assertion failed: self.is_char_boundary(idx)", loc);
  u8 buf[4];
  insert_bytes(index, Slice<const u8>::from_raw_parts(buf, c.encode_utf8_raw(buf)));
}

inline void String::insert_str(usize index, Str text, Location loc) {
  if (!as_str().is_char_boundary(index))
    core::panicking::panic("assertion failed: self.is_char_boundary(idx)", loc);
  insert_bytes(index, text.as_bytes());
}

inline void String::truncate(usize new_len, Location loc) {
  if (new_len >= len()) return;
  if (!as_str().is_char_boundary(new_len))
    core::panicking::panic("assertion failed: self.is_char_boundary(new_len)", loc);
  vec_.set_len(new_len);
}

// `String` as a text sink: writes append and never fail.
class StringWrite final : public core::fmt::Write {
 public:
  explicit StringWrite(String& s) : s_(&s) {}
  core::fmt::Result write_str(Str text) override {
    s_->push_str(text);
    return Ok();
  }
  core::fmt::Result write_char(Char c) override {
    s_->push(c);
    return Ok();
  }

 private:
  String* s_;
};

}  // namespace quon::alloc::string

namespace quon {
using alloc::string::String;
}

namespace quon::core::fmt {
template <>
struct WriteAdapter<::quon::alloc::string::String> {
  using Type = ::quon::alloc::string::StringWrite;
};
template <>
struct Display<::quon::alloc::string::String> {
  static Result fmt(const ::quon::alloc::string::String& s, Formatter& f) { return f.pad(s.as_str()); }
};
template <>
struct Display<::quon::alloc::string::FromUtf8Error> {
  static Result fmt(const ::quon::alloc::string::FromUtf8Error& e, Formatter& f) {
    return Display<str::Utf8Error>::fmt(e.utf8_error(), f);
  }
};
}  // namespace quon::core::fmt
