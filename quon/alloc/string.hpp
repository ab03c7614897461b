// `String`: growable UTF-8 text on the heap.
//
//     String s = String::from("héllo");
//     s.push_str(", world");
//     s.push(U'!');
//     Str view = s.as_str();
//     String t = fmt::format("{}-{}"_f, 1, 2);   // see alloc/fmt.hpp
//     const u16 units[] = {'h', 'i'};
//     Result<String, string::FromUtf16Error> u = String::from_utf16(units);
//     const u8 bytes[] = {'a', 0xFF};
//     Cow<Str> shown = String::from_utf8_lossy(bytes);   // U+FFFD for bad bytes
//
// A `String` always holds valid UTF-8. Like `Vec`, it moves and does not
// copy; `clone()` copies with exactly its length as capacity.
#pragma once

#include <utility>

#include "quon/alloc/borrow.hpp"
#include "quon/alloc/boxed/str.hpp"
#include "quon/alloc/collections/try_reserve_error.hpp"
#include "quon/alloc/vec.hpp"
#include "quon/config.hpp"
#include "quon/core/char_/char.hpp"
#include "quon/core/fmt.hpp"
#include "quon/core/hash/hash.hpp"
#include "quon/core/panicking/assertion.hpp"
#include "quon/core/slice/index.hpp"
#include "quon/core/str/converts.hpp"
#include "quon/core/str/validations.hpp"
#include "quon/core/str/view.hpp"

namespace quon::alloc::string {

class String;
class Drain;

// Bytes that were not UTF-8, handed back with the error.
class FromUtf8Error {
 public:
  FromUtf8Error(Vec<u8> bytes, core::str::Utf8Error error)
      : bytes_(::std::move(bytes)), error_(error) {}
  Slice<const u8> as_bytes() const { return bytes_.as_slice(); }
  Vec<u8> into_bytes() && { return ::std::move(bytes_); }
  const core::str::Utf8Error& utf8_error() const { return error_; }
  Str description() const { return "invalid utf-8"; }

 private:
  Vec<u8> bytes_;
  core::str::Utf8Error error_;
};

// 16-bit units that were not UTF-16: an unpaired surrogate.
struct FromUtf16Error {
  Str description() const { return "invalid utf-16"; }
  constexpr bool operator==(const FromUtf16Error&) const = default;
};

class String {
 public:
  using RawParts = Vec<u8>::RawParts;

  constexpr String() = default;
  // Room for exactly `cap` bytes. Panics: "capacity overflow" above 2^63 - 1.
  static String with_capacity(usize cap) { return String(Vec<u8>::with_capacity(cap)); }
  // A copy of `text` with exactly its length as capacity.
  static String from(Str text) { return String(Vec<u8>::from(text)); }
  // Takes over the block of `text` (capacity = length), no copy.
  static String from(BoxedStr text) {
    return String(Vec<u8>::from(::std::move(text).into_boxed_bytes()));
  }
  // An owned `Cow` is moved in; a borrowed one is copied with exact capacity.
  // (A template so that `Cow<Str>`, which holds a `String`, is not needed
  // while `String` is still incomplete.)
  template <class C>
    requires ::std::same_as<C, Cow<Str>>
  static String from(C text) {
    return ::std::move(text).into_owned();
  }
  // The bytes as text if they are UTF-8; otherwise the bytes and the error.
  static Result<String, FromUtf8Error> from_utf8(Vec<u8> bytes) {
    auto checked = core::str::from_utf8(bytes.as_slice());
    if (checked.is_err())
      return Err(FromUtf8Error(::std::move(bytes), checked.unwrap_err_unchecked()));
    return Ok(String(::std::move(bytes)));
  }
  // Safety: `bytes` must be valid UTF-8.
  static String from_utf8_unchecked(Vec<u8> bytes) { return String(::std::move(bytes)); }
  // `bytes` as text, each invalid sequence replaced by U+FFFD: borrowed (no
  // allocation) when the bytes are valid, else owned with capacity at least
  // `bytes.len()`.
  QUON_EXPORT static Cow<Str> from_utf8_lossy(Slice<const u8> bytes);
  // The text of UTF-16 `units`, in a buffer of capacity `units.len()`;
  // `FromUtf16Error` when a surrogate is unpaired.
  QUON_EXPORT static Result<String, FromUtf16Error> from_utf16(Slice<const u16> units);
  // Safety: the parts must come from `into_raw_parts` of a `String`.
  static String from_raw_parts(u8* ptr, usize len, usize cap) {
    return String(Vec<u8>::from_raw_parts(ptr, len, cap));
  }

  String(String&&) = default;
  String& operator=(String&&) = default;
  String clone() const { return from(as_str()); }
  // Makes this equal to `source`, reusing the buffer when it is large enough.
  void clone_from(const String& source) {
    if (this == &source) return;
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
  // The text in a block of exactly its length (shrunk as by `shrink_to_fit`).
  BoxedStr into_boxed_str() && {
    return BoxedStr::from_boxed_utf8_unchecked(::std::move(vec_).into_boxed_slice());
  }

  // Appends `text`, which may be a view of this string itself.
  QUON_INLINE void push_str(Str text) { vec_.extend_from_slice(text.as_bytes()); }
  QUON_INLINE void push(Char c) {
    if (c.is_ascii()) {
      vec_.push(static_cast<u8>(c.to_u32()));
    } else {
      usize n = c.len_utf8();
      vec_.reserve(n);
      c.encode_utf8_raw(vec_.end_ptr());
      vec_.set_len(vec_.len() + n);
    }
  }
  // Removes the last character.
  Option<Char> pop() {
    if (is_empty()) return None;
    const u8* end = vec_.as_ptr() + len();
    u32 code = core::str::validations::next_code_point_reverse(end);
    vec_.set_len(static_cast<usize>(end - vec_.as_ptr()));
    return Some(Char::from_u32_unchecked(code));
  }
  // Inserts at byte `index`. Panics: `index` is not a char boundary
  // ("assertion failed: self.is_char_boundary(idx)").
  void insert(usize index, Char c, Location loc = {}) {
    check_boundary(index, core::panicking::assertion::message<"self.is_char_boundary(idx)">(), loc);
    u8 buf[4];
    insert_bytes(index, Slice<const u8>::from_raw_parts(buf, c.encode_utf8_raw(buf)));
  }
  void insert_str(usize index, Str text, Location loc = {}) {
    check_boundary(index, core::panicking::assertion::message<"self.is_char_boundary(idx)">(), loc);
    insert_bytes(index, text.as_bytes());
  }
  // Drops everything from byte `new_len` on. Panics: not a char boundary
  // ("assertion failed: self.is_char_boundary(new_len)").
  void truncate(usize new_len, Location loc = {}) {
    if (new_len >= len()) return;
    check_boundary(new_len, core::panicking::assertion::message<"self.is_char_boundary(new_len)">(),
                   loc);
    vec_.set_len(new_len);
  }
  void clear() { vec_.clear(); }
  // Removes bytes [start, end) when the returned iterator over their
  // characters is destroyed. Panics: start > end or end > len() (the slice
  // index messages), or an index that is not a char boundary
  // ("assertion failed: self.is_char_boundary(start)", or `end`).
  Drain drain(usize start, usize end, Location loc = {});

  // Room for at least `additional` more bytes (amortised growth). Panics:
  // "capacity overflow"; allocation failure goes to the allocation-error handler.
  void reserve(usize additional) { vec_.reserve(additional); }
  void reserve_exact(usize additional) { vec_.reserve_exact(additional); }
  // As `reserve`, but failure is returned and leaves the string unchanged.
  Result<void, collections::TryReserveError> try_reserve(usize additional) {
    return vec_.try_reserve(additional);
  }
  Result<void, collections::TryReserveError> try_reserve_exact(usize additional) {
    return vec_.try_reserve_exact(additional);
  }
  void shrink_to_fit() { vec_.shrink_to_fit(); }

  // Gives up ownership: (pointer, length, capacity).
  RawParts into_raw_parts() && { return ::std::move(vec_).into_raw_parts(); }

  bool operator==(const String& other) const { return as_str() == other.as_str(); }
  bool operator==(Str other) const { return as_str() == other; }
  auto operator<=>(const String& other) const { return as_str() <=> other.as_str(); }

 private:
  friend class Drain;
  explicit String(Vec<u8> bytes) : vec_(::std::move(bytes)) {}

  void check_boundary(usize index, Str message, Location loc) const {
    if (!as_str().is_char_boundary(index)) core::panicking::panic(message, loc);
  }
  // Moves the tail from `index` up and copies `bytes` in; `index` is a boundary.
  void insert_bytes(usize index, Slice<const u8> bytes) {
    usize len = vec_.len();
    usize at = reinterpret_cast<usize>(bytes.as_ptr()) - reinterpret_cast<usize>(vec_.as_ptr());
    if (QUON_UNLIKELY(at < len && !bytes.is_empty())) {
      // A view of this string would move under the copy: copy it first.
      String copy = from(Str::from_utf8_unchecked(bytes.as_ptr(), bytes.len()));
      return insert_bytes(index, copy.as_bytes());
    }
    vec_.reserve(bytes.len());
    u8* p = vec_.as_ptr();
    __builtin_memmove(p + index + bytes.len(), p + index, len - index);
    __builtin_memcpy(p + index, bytes.as_ptr(), bytes.len());
    vec_.set_len(len + bytes.len());
  }

  Vec<u8> vec_;
};

// The characters of a range being removed from a `String`; the range goes
// when the iterator is destroyed. The string may not be used meanwhile.
class Drain {
 public:
  Drain(Drain&& other)
      : string_(other.string_), start_(other.start_), end_(other.end_), rest_(other.rest_) {
    other.string_ = nullptr;
  }
  Drain(const Drain&) = delete;
  Drain& operator=(const Drain&) = delete;
  Drain& operator=(Drain&&) = delete;
  ~Drain() {
    if (string_ == nullptr) return;
    Vec<u8>& v = string_->vec_;
    usize len = v.len();
    if (start_ <= end_ && end_ <= len) {
      if (start_ != end_ && end_ != len)
        __builtin_memmove(v.as_ptr() + start_, v.as_ptr() + end_, len - end_);
      v.set_len(len - (end_ - start_));
    }
  }

  // The characters not yet taken, front or back.
  Option<Char> next() {
    if (rest_.is_empty()) return None;
    const u8* p = rest_.as_ptr();
    const u8* end = p + rest_.len();
    u32 code = core::str::validations::next_code_point(p);
    rest_ = Str::from_utf8_unchecked(p, static_cast<usize>(end - p));
    return Some(Char::from_u32_unchecked(code));
  }
  Option<Char> next_back() {
    if (rest_.is_empty()) return None;
    const u8* end = rest_.as_ptr() + rest_.len();
    u32 code = core::str::validations::next_code_point_reverse(end);
    rest_ = Str::from_utf8_unchecked(rest_.as_ptr(), static_cast<usize>(end - rest_.as_ptr()));
    return Some(Char::from_u32_unchecked(code));
  }
  // The text not yet taken.
  Str as_str() const { return rest_; }

 private:
  friend class String;
  Drain(String* s, usize start, usize end)
      : string_(s),
        start_(start),
        end_(end),
        rest_(Str::from_utf8_unchecked(s->vec_.as_ptr() + start, end - start)) {}

  String* string_;
  usize start_;
  usize end_;
  Str rest_;
};

inline Drain String::drain(usize start, usize end, Location loc) {
  if (start > end) core::slice::index::slice_index_order_fail(start, end, loc);
  if (end > len()) core::slice::index::slice_end_index_len_fail(end, len(), loc);
  check_boundary(start, core::panicking::assertion::message<"self.is_char_boundary(start)">(), loc);
  check_boundary(end, core::panicking::assertion::message<"self.is_char_boundary(end)">(), loc);
  return Drain(this, start, end);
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

namespace quon::alloc::borrow {
template <>
struct ToOwned<Str> {
  using Owned = string::String;
  static string::String to_owned(Str s) { return string::String::from(s); }
  static Str borrow(const string::String& s) { return s.as_str(); }
};

// Appending to a `Cow<Str>`: an empty left side becomes the right side (a
// borrowed one stays borrowed); an empty right side changes nothing;
// otherwise a borrowed left side is first copied into a buffer of exactly
// both lengths, then the right side is appended.
QUON_EXPORT Cow<Str>& operator+=(Cow<Str>& lhs, Str rhs);
QUON_EXPORT Cow<Str>& operator+=(Cow<Str>& lhs, Cow<Str> rhs);
}  // namespace quon::alloc::borrow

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
  static Result fmt(const ::quon::alloc::string::String& s, Formatter& f) {
    return f.pad(s.as_str());
  }
};
template <>
struct Debug<::quon::alloc::string::String> {
  static Result fmt(const ::quon::alloc::string::String& s, Formatter& f) {
    return Debug<Str>::fmt(s.as_str(), f);
  }
};
template <>
struct Display<::quon::alloc::string::FromUtf8Error> {
  static Result fmt(const ::quon::alloc::string::FromUtf8Error& e, Formatter& f) {
    return Display<str::Utf8Error>::fmt(e.utf8_error(), f);
  }
};
template <>
struct Debug<::quon::alloc::string::FromUtf8Error> {
  static Result fmt(const ::quon::alloc::string::FromUtf8Error& e, Formatter& f) {
    return f.debug_struct_field2_finish("FromUtf8Error", "bytes", e.as_bytes(), "error",
                                        e.utf8_error());
  }
};
template <>
struct Debug<::quon::alloc::string::FromUtf16Error> {
  static Result fmt(const ::quon::alloc::string::FromUtf16Error&, Formatter& f) {
    return f.debug_tuple_field1_finish("FromUtf16Error", result::detail::Unit{});
  }
};
template <>
struct Display<::quon::alloc::string::FromUtf16Error> {
  static Result fmt(const ::quon::alloc::string::FromUtf16Error&, Formatter& f) {
    return f.pad("invalid utf-16: lone surrogate found");
  }
};
}  // namespace quon::core::fmt

namespace quon::core::hash {
// As its text, so that a `Str` finds a `String` key.
template <>
struct Hash<::quon::alloc::string::String> {
  template <class H>
  QUON_INLINE static void hash(const ::quon::alloc::string::String& s, H& state) {
    Hash<str::Str>::hash(s.as_str(), state);
  }
};
template <>
inline constexpr bool is_equivalent<str::Str, ::quon::alloc::string::String> = true;
}  // namespace quon::core::hash
